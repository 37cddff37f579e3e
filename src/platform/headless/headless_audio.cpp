// Headless sound output and module player: records, simulated time, scripts.
#include "platform/headless/headless_audio.h"

#include <algorithm>

#include "platform/headless/headless_platform.h"

namespace brakkon::platform {

// Open succeeds exactly when the test has left `available` true, and CreateBuffer refuses every
// buffer until it has.
bool HeadlessAudio::Open() {
  open_ = available;
  return open_;
}

void HeadlessAudio::Close() {
  // Every buffer goes at once, duplicates included, while recorded calls and scripted statuses
  // stay for the test to inspect.
  buffers_.clear();
}

HeadlessAudio::Buffer* HeadlessAudio::Find(int buffer) {
  const auto it = buffers_.find(buffer);
  return it == buffers_.end() ? nullptr : &it->second;
}

const HeadlessAudio::Buffer* HeadlessAudio::Find(int buffer) const {
  const auto it = buffers_.find(buffer);
  return it == buffers_.end() ? nullptr : &it->second;
}

// Every attempt is recorded with the requested length, a refused one with buffer 0, so a test can
// count failures as well as successes. A buffer is refused when the output is not open, when
// `failCreate` is set, or when ReadPcmFormat cannot read `format`.
int HeadlessAudio::CreateBuffer(std::span<const std::uint8_t> format, std::size_t length) {
  Buffer b;
  if (!open_ || failCreate || !ReadPcmFormat(format, b.format)) {
    Record(AudioCall::Kind::kCreate, 0, static_cast<std::int64_t>(length));
    return 0;
  }
  // The samples start zero-filled at the requested length and live behind a shared pointer, so
  // duplicates can share them.
  b.samples = std::make_shared<std::vector<std::uint8_t>>(length);
  const int id = nextId_++;
  buffers_[id] = std::move(b);
  Record(AudioCall::Kind::kCreate, id, static_cast<std::int64_t>(length));
  return id;
}

// The call is recorded before any check, so failed writes show up in `calls` too.
bool HeadlessAudio::WriteBuffer(int buffer, std::span<const std::uint8_t> bytes) {
  Record(AudioCall::Kind::kWrite, buffer, static_cast<std::int64_t>(bytes.size()));
  Buffer* b = Find(buffer);
  // A write longer than the buffer fails whole; a shorter one overwrites only the front and leaves
  // the remaining bytes as they were.
  if (b == nullptr || failWrite || bytes.size() > b->samples->size()) return false;
  std::copy(bytes.begin(), bytes.end(), b->samples->begin());
  return true;
}

// The recorded value is the source's id, whether the duplicate is made or not.
int HeadlessAudio::DuplicateBuffer(int buffer) {
  const Buffer* source = Find(buffer);
  if (source == nullptr || failDuplicate) {
    Record(AudioCall::Kind::kDuplicate, 0, buffer);
    return 0;
  }
  Buffer copy;
  // Copying the shared pointer makes both buffers use one sample vector, which is what
  // SharesSamples checks; a later write to either shows in both.
  copy.samples = source->samples;
  copy.format = source->format;
  const int id = nextId_++;
  buffers_[id] = std::move(copy);
  Record(AudioCall::Kind::kDuplicate, id, buffer);
  return id;
}

void HeadlessAudio::FreeBuffer(int buffer) {
  Record(AudioCall::Kind::kFree, buffer);
  buffers_.erase(buffer);
}

// A play on an unknown id is recorded and otherwise ignored. The start time is reset, but the
// position stays wherever SetPosition left it.
void HeadlessAudio::Play(int buffer, bool looping) {
  Record(AudioCall::Kind::kPlay, buffer, looping ? 1 : 0);
  Buffer* b = Find(buffer);
  if (b == nullptr) return;
  b->playing = true;
  b->looping = looping;
  b->startMs = clock_.Milliseconds();
}

void HeadlessAudio::Stop(int buffer) {
  Record(AudioCall::Kind::kStop, buffer);
  if (Buffer* b = Find(buffer)) b->playing = false;
}

void HeadlessAudio::SetPosition(int buffer, std::uint32_t byteOffset) {
  Record(AudioCall::Kind::kPosition, buffer, byteOffset);
  if (Buffer* b = Find(buffer)) {
    // The offset is clamped to the buffer's length, so the remaining byte count in Status never
    // goes negative; the timing restarts from now.
    b->position =
        std::min<std::uint32_t>(byteOffset, static_cast<std::uint32_t>(b->samples->size()));
    b->startMs = clock_.Milliseconds();
  }
}

void HeadlessAudio::SetFrequency(int buffer, std::int32_t hz) {
  Record(AudioCall::Kind::kFrequency, buffer, hz);
  if (Buffer* b = Find(buffer)) b->frequency = hz;
}

void HeadlessAudio::SetPan(int buffer, std::int32_t pan) {
  Record(AudioCall::Kind::kPan, buffer, pan);
  if (Buffer* b = Find(buffer)) b->pan = pan;
}

void HeadlessAudio::SetVolume(int buffer, std::int32_t volume) {
  Record(AudioCall::Kind::kVolume, buffer, volume);
  if (Buffer* b = Find(buffer)) b->volume = volume;
}

SoundStatus HeadlessAudio::Status(int buffer) {
  // A scripted status wins over everything, even for a buffer that was freed or never made.
  if (const auto it = scripted_.find(buffer); it != scripted_.end()) return it->second;
  Buffer* b = Find(buffer);
  if (b == nullptr || !b->playing) return SoundStatus{};
  if (!b->looping) {
    // A frequency set above zero replaces the format's own rate. For example, at 22050 Hz, a
    // 2-byte block and 44100 bytes left, 1000 ms gives 1000·22050·2 = 44100·1000, so the play has
    // ended.
    const std::uint64_t rate = b->frequency > 0 ? b->frequency : b->format.rate;
    const std::uint64_t elapsedMs = clock_.Milliseconds() - b->startMs;
    const std::uint64_t remaining = b->samples->size() - b->position;
    if (elapsedMs * rate * b->format.blockAlign >= remaining * 1000) {
      // A finished one-shot play rewinds to 0, so the next Play starts from the beginning.
      b->playing = false;
      b->position = 0;
      return SoundStatus{};
    }
  }
  return SoundStatus{true, b->looping};
}

// Sleeping only moves the manual clock, which is what lets one-shot plays run out in Status.
void HeadlessAudio::Sleep(std::uint32_t ms) {
  Record(AudioCall::Kind::kSleep, 0, ms);
  clock_.Advance(ms);
}

int HeadlessAudio::Count(AudioCall::Kind kind, int buffer) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const AudioCall& c) {
    return c.kind == kind && (buffer == 0 || c.buffer == buffer);
  }));
}

bool HeadlessAudio::SharesSamples(int a, int b) const {
  const Buffer* x = Find(a);
  const Buffer* y = Find(b);
  return x != nullptr && y != nullptr && x->samples == y->samples;
}

std::vector<std::uint8_t> HeadlessAudio::Samples(int buffer) const {
  const Buffer* b = Find(buffer);
  return b == nullptr ? std::vector<std::uint8_t>{} : *b->samples;
}

bool HeadlessAudio::Looping(int buffer) const {
  const Buffer* b = Find(buffer);
  return b != nullptr && b->playing && b->looping;
}

std::int32_t HeadlessAudio::Frequency(int buffer) const {
  const Buffer* b = Find(buffer);
  return b == nullptr ? 0 : b->frequency;
}

std::int32_t HeadlessAudio::Pan(int buffer) const {
  const Buffer* b = Find(buffer);
  return b == nullptr ? 0 : b->pan;
}

std::int32_t HeadlessAudio::Volume(int buffer) const {
  const Buffer* b = Find(buffer);
  return b == nullptr ? 0 : b->volume;
}

// A path in `unreadable` yields 0 and takes no number, so successful loads get consecutive numbers
// from 1; the call is recorded either way.
std::uint32_t HeadlessModulePlayer::LoadFromFile(const std::string& path) {
  std::uint32_t module = 0;
  if (!unreadable.contains(path)) {
    module = next_++;
    loaded_[module] = path;
  }
  calls.push_back(ModuleCall{ModuleCall::Kind::kLoad, module, path});
  return module;
}

// Playing a module that is not loaded is recorded but changes nothing; a real play resets the
// test's `order` to 0.
void HeadlessModulePlayer::Play(std::uint32_t module) {
  calls.push_back(ModuleCall{ModuleCall::Kind::kPlay, module, {}});
  if (!loaded_.contains(module)) return;
  playing_ = module;
  order = 0;
}

void HeadlessModulePlayer::Free(std::uint32_t module) {
  calls.push_back(ModuleCall{ModuleCall::Kind::kFree, module, {}});
  loaded_.erase(module);
  if (playing_ == module) playing_ = 0;
}

// Only the playing module reports the test's `order`; module 0 and any other module report 0.
std::int32_t HeadlessModulePlayer::Order(std::uint32_t module) {
  calls.push_back(ModuleCall{ModuleCall::Kind::kOrder, module, {}});
  return module != 0 && module == playing_ ? order : 0;
}

int HeadlessModulePlayer::Count(ModuleCall::Kind kind) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const ModuleCall& c) { return c.kind == kind; }));
}

std::string HeadlessModulePlayer::PlayingPath() const {
  // `playing_` is 0 when nothing plays, and 0 is never handed out, so the result is then empty.
  const auto it = loaded_.find(playing_);
  return it == loaded_.end() ? std::string{} : it->second;
}

}  // namespace brakkon::platform
