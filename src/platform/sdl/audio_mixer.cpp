// Effect voices and music mixed on the audio thread; records and commands on the main thread.
#include "platform/sdl/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace brakkon::platform {

namespace {

// At or below this attenuation a gain is exactly 0, without calling pow.
constexpr std::int32_t kSilentHundredthsDb = -10000;
// Voice positions and steps are 32.32 fixed point: the high 32 bits count whole source frames and
// the low 32 bits the fraction of a frame.
constexpr double kFixedOne = 4294967296.0;  // 1.0 in 32.32 fixed point

// Hundredths of a dB (0 or less) as a linear gain.
float GainOf(std::int32_t hundredthsDb) {
  // Hundredths of a dB become 10^(dB/20), so the divisor is 2000: -600 gives 10^-0.3, about 0.50.
  // Values above 0 are held at 0 dB, a gain of 1.
  if (hundredthsDb <= kSilentHundredthsDb) return 0.0f;
  return static_cast<float>(std::pow(10.0, std::min(hundredthsDb, 0) / 2000.0));
}

// The mixed sum of several voices and music can leave the 16-bit range; clamping before rounding
// keeps it from wrapping round.
std::int16_t ClampSample(float value) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(value, -32768.0f, 32767.0f)));
}

}  // namespace

// Slots are pushed from high to low, so back() hands out slot 0 first. pending_ and working_ trade
// places on each render, so both are reserved.
AudioMixer::AudioMixer() {
  freeSlots_.reserve(kMaxVoices);
  for (int slot = kMaxVoices - 1; slot >= 0; --slot) freeSlots_.push_back(slot);
  pending_.reserve(256);
  working_.reserve(256);
}

// Both live and retired contexts are torn down with the same three calls, in the same order
// Collect uses.
AudioMixer::~AudioMixer() {
  // The audio thread is gone by now: nothing waits for it.
  for (const auto& [seq, module] : retiredModules_) {
    xmp_end_player(module);
    xmp_release_module(module);
    xmp_free_context(module);
  }
  for (const auto& [id, module] : modules_) {
    xmp_end_player(module);
    xmp_release_module(module);
    xmp_free_context(module);
  }
}

// Null for an unknown id; each public call checks for it and then does nothing.
AudioMixer::BufferRecord* AudioMixer::Find(int buffer) {
  const auto it = buffers_.find(buffer);
  return it == buffers_.end() ? nullptr : &it->second;
}

// The count returned is this command's sequence number. Render records submitted_ under the same
// lock, so applied_ >= seq means the audio thread has applied this command.
std::uint64_t AudioMixer::Post(const Command& command) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  pending_.push_back(command);
  return ++submitted_;
}

// Frees blocks and contexts only once the command that detached them has been applied; until then
// a voice or the music may still read them. Example: retired at 7 with applied_ 5, it is kept;
// once applied_ reaches 7, it is freed.
void AudioMixer::Collect() {
  if (retiredBlocks_.empty() && retiredModules_.empty()) return;
  const std::uint64_t applied = applied_.load(std::memory_order_acquire);
  std::erase_if(retiredBlocks_, [&](const auto& entry) { return entry.first <= applied; });
  std::erase_if(retiredModules_, [&](const auto& entry) {
    if (entry.first > applied) return false;
    xmp_end_player(entry.second);
    xmp_release_module(entry.second);
    xmp_free_context(entry.second);
    return true;
  });
}

// Returns 0 when all kMaxVoices slots are taken. The command carries a raw pointer, and the
// record's shared_ptr keeps the block alive for the audio thread.
int AudioMixer::NewRecord(std::shared_ptr<const SampleBlock> block) {
  if (freeSlots_.empty()) return 0;
  BufferRecord record;
  record.slot = freeSlots_.back();
  freeSlots_.pop_back();
  record.block = std::move(block);
  Command bind;
  bind.kind = Command::Kind::kBind;
  bind.slot = record.slot;
  bind.block = record.block.get();
  Post(bind);
  const int id = nextBufferId_++;
  buffers_[id] = std::move(record);
  return id;
}

// A frequency of 0 uses the block's own rate; any other value is clamped to
// kMinPcmRate..kMaxPcmRate. The step is rate / kOutputRate in 32.32, so a rate equal to
// kOutputRate steps exactly 1 << 32, one source frame per output frame.
void AudioMixer::PostStep(const BufferRecord& record) {
  const std::int32_t rate = record.frequency > 0
                                ? std::clamp(record.frequency, kMinPcmRate, kMaxPcmRate)
                                : record.block->format.rate;
  Command command;
  command.kind = Command::Kind::kStep;
  command.slot = record.slot;
  command.value = (static_cast<std::uint64_t>(rate) << 32) / kOutputRate;
  Post(command);
}

// A positive pan attenuates the left side by pan and a negative one the right side. Example:
// volume 0 and pan 600 give left about 0.50 and right 1.0.
void AudioMixer::PostGain(const BufferRecord& record) {
  const float volume = GainOf(record.volume);
  const std::int32_t pan = std::clamp(record.pan, -10000, 10000);
  Command command;
  command.kind = Command::Kind::kGain;
  command.slot = record.slot;
  command.gainLeft = volume * (pan > 0 ? GainOf(-pan) : 1.0f);
  command.gainRight = volume * (pan < 0 ? GainOf(pan) : 1.0f);
  Post(command);
}

// Samples are held as 16-bit whatever the format. frames = length / blockAlign, so bytes past the
// last whole frame are dropped: 1000 bytes at blockAlign 4 give 250 frames. byteLength keeps the
// full length as the bound for WriteBuffer.
int AudioMixer::CreateBuffer(const PcmFormat& format, std::size_t length) {
  Collect();
  auto block = std::make_shared<SampleBlock>();
  block->format = format;
  block->byteLength = length;
  block->frames = length / format.blockAlign;
  block->samples.assign(block->frames * format.channels, 0);
  const int id = NewRecord(std::move(block));
  if (id != 0) PostStep(buffers_[id]);
  return id;
}

// Copy-on-write: the old block stays with any voice still reading it until the kSamples command is
// applied, and it is retired at that command's sequence number.
bool AudioMixer::WriteBuffer(int buffer, std::span<const std::uint8_t> bytes) {
  Collect();
  BufferRecord* record = Find(buffer);
  if (record == nullptr || bytes.size() > record->block->byteLength) return false;
  // A new block, so a voice still reading the old one is never written under.
  auto block = std::make_shared<SampleBlock>(*record->block);
  const PcmFormat& format = block->format;
  // A write shorter than the buffer replaces only its first samples; the rest keep the copied
  // contents.
  const std::size_t count =
      std::min(bytes.size() / (format.bitsPerSample / 8), block->samples.size());
  for (std::size_t i = 0; i < count; ++i) {
    // 16-bit samples are little-endian and signed; 8-bit ones are unsigned and re-centred, so 128
    // becomes 0 and 0 becomes -32768.
    block->samples[i] = format.bitsPerSample == 16
                            ? static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8))
                            : static_cast<std::int16_t>((bytes[i] - 128) * 256);
  }
  Command command;
  command.kind = Command::Kind::kSamples;
  command.slot = record->slot;
  command.block = block.get();
  const std::uint64_t seq = Post(command);
  retiredBlocks_.emplace_back(seq, std::move(record->block));
  record->block = std::move(block);
  return true;
}

// The new record shares the source's samples through the same block. kBind gives its slot a fresh
// Voice, so the copy is stopped at position 0, and step and gain are posted again from the copied
// settings.
int AudioMixer::DuplicateBuffer(int buffer) {
  Collect();
  BufferRecord* source = Find(buffer);
  if (source == nullptr) return 0;
  const BufferRecord copy = *source;
  const int id = NewRecord(copy.block);
  if (id == 0) return 0;
  BufferRecord& record = buffers_[id];
  record.frequency = copy.frequency;
  record.pan = copy.pan;
  record.volume = copy.volume;
  PostStep(record);
  PostGain(record);
  return id;
}

// The slot goes back on the free list at once. A later kBind for it queues behind this kUnbind, so
// the audio thread sees them in order.
void AudioMixer::FreeBuffer(int buffer) {
  Collect();
  BufferRecord* record = Find(buffer);
  if (record == nullptr) return;
  Command command;
  command.kind = Command::Kind::kUnbind;
  command.slot = record->slot;
  const std::uint64_t seq = Post(command);
  retiredBlocks_.emplace_back(seq, std::move(record->block));
  freeSlots_.push_back(record->slot);
  buffers_.erase(buffer);
}

// Ids are gathered first, because FreeBuffer erases from buffers_ and would otherwise disturb the
// loop.
void AudioMixer::FreeAllBuffers() {
  std::vector<int> ids;
  ids.reserve(buffers_.size());
  for (const auto& entry : buffers_) ids.push_back(entry.first);
  for (const int id : ids) FreeBuffer(id);
}

void AudioMixer::Play(int buffer, bool looping) {
  Collect();
  BufferRecord* record = Find(buffer);
  if (record == nullptr) return;
  // Each play gets a new per-slot generation, so Status never takes the end of an earlier play on
  // this slot for the end of this one.
  std::uint32_t& generation = slotGenerations_[record->slot];
  if (++generation == 0) ++generation;  // 0 is what ended_ holds before any end
  record->generation = generation;
  record->playing = true;
  record->looping = looping;
  Command command;
  command.kind = Command::Kind::kPlay;
  command.slot = record->slot;
  command.looping = looping;
  command.generation = generation;
  Post(command);
}

// Only active is cleared on the audio side, so the voice keeps its position and a later Play
// resumes from it.
void AudioMixer::Stop(int buffer) {
  BufferRecord* record = Find(buffer);
  if (record == nullptr) return;
  record->playing = false;
  Command command;
  command.kind = Command::Kind::kStop;
  command.slot = record->slot;
  Post(command);
}

void AudioMixer::SetPosition(int buffer, std::uint32_t byteOffset) {
  BufferRecord* record = Find(buffer);
  if (record == nullptr) return;
  // The byte offset is rounded down to whole frames and capped at the end, with a fraction of 0.
  // Example: offset 10 at blockAlign 4 is frame 2. A position at the end stops the voice, or wraps
  // it when looping, on its next mixed frame.
  const std::uint64_t frame =
      std::min<std::uint64_t>(byteOffset / record->block->format.blockAlign, record->block->frames);
  Command command;
  command.kind = Command::Kind::kPosition;
  command.slot = record->slot;
  command.value = frame << 32;
  Post(command);
}

void AudioMixer::SetFrequency(int buffer, std::int32_t hz) {
  BufferRecord* record = Find(buffer);
  if (record == nullptr) return;
  // Kept in the record so DuplicateBuffer can carry it over.
  record->frequency = hz;
  PostStep(*record);
}

void AudioMixer::SetPan(int buffer, std::int32_t pan) {
  BufferRecord* record = Find(buffer);
  if (record == nullptr) return;
  record->pan = pan;
  PostGain(*record);
}

void AudioMixer::SetVolume(int buffer, std::int32_t volume) {
  BufferRecord* record = Find(buffer);
  if (record == nullptr) return;
  record->volume = volume;
  PostGain(*record);
}

// playing is the main thread's own flag. A one-shot play counts as ended once MixVoice has
// published this play's generation for the slot; a looping play never ends by itself.
SoundStatus AudioMixer::Status(int buffer) {
  BufferRecord* record = Find(buffer);
  if (record == nullptr) return SoundStatus{};
  if (record->playing && !record->looping &&
      ended_[record->slot].load(std::memory_order_acquire) == record->generation) {
    record->playing = false;
  }
  return SoundStatus{record->playing, record->playing && record->looping};
}

// Each module gets its own player context. A failure undoes exactly the steps already taken, and
// ids skip 0, which means none.
std::uint32_t AudioMixer::LoadModule(const std::string& path) {
  Collect();
  xmp_context module = xmp_create_context();
  if (module == nullptr) return 0;
  if (xmp_load_module(module, path.c_str()) != 0) {
    xmp_free_context(module);
    return 0;
  }
  if (xmp_start_player(module, kOutputRate, 0) != 0) {
    xmp_release_module(module);
    xmp_free_context(module);
    return 0;
  }
  if (nextModuleId_ == 0) ++nextModuleId_;
  const std::uint32_t id = nextModuleId_++;
  modules_[id] = module;
  return id;
}

// The audio thread switches music_ over and restarts the module from its start; whatever played
// before simply stops being mixed.
void AudioMixer::PlayModule(std::uint32_t module) {
  Collect();
  const auto it = modules_.find(module);
  if (it == modules_.end()) return;
  Command command;
  command.kind = Command::Kind::kMusicPlay;
  command.module = it->second;
  command.moduleId = module;
  Post(command);
}

// The context is retired rather than freed, because the audio thread may still be playing from it.
// The Collect at the end frees only earlier retirements that have already been applied.
void AudioMixer::FreeModule(std::uint32_t module) {
  const auto it = modules_.find(module);
  if (it == modules_.end()) return;
  Command command;
  command.kind = Command::Kind::kMusicStop;
  command.module = it->second;
  command.moduleId = module;
  const std::uint64_t seq = Post(command);
  retiredModules_.emplace_back(seq, it->second);
  modules_.erase(it);
  Collect();
}

// musicPosition_ packs the playing module's id in its high half and its order in its low half: id
// 3 at order 5 is (3 << 32) | 5. It reads 0 for any other module.
std::int32_t AudioMixer::ModuleOrder(std::uint32_t module) const {
  const std::uint64_t position = musicPosition_.load(std::memory_order_acquire);
  if (module == 0 || (position >> 32) != module) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(position));
}

// Runs only on the audio thread inside Render, which is the only place voices_ is touched.
void AudioMixer::Apply(const Command& command) {
  Voice& voice = voices_[command.slot];
  switch (command.kind) {
    case Command::Kind::kBind:
      voice = Voice{};
      voice.block = command.block;
      break;
    case Command::Kind::kSamples:
      voice.block = command.block;
      break;
    case Command::Kind::kUnbind:
      voice = Voice{};
      break;
    case Command::Kind::kPlay:
      voice.active = true;
      voice.looping = command.looping;
      voice.generation = command.generation;
      break;
    case Command::Kind::kStop:
      voice.active = false;
      break;
    case Command::Kind::kPosition:
      voice.position = command.value;
      break;
    case Command::Kind::kStep:
      voice.step = command.value;
      break;
    case Command::Kind::kGain:
      voice.gainLeft = command.gainLeft;
      voice.gainRight = command.gainRight;
      break;
    case Command::Kind::kMusicPlay:
      music_ = command.module;
      musicId_ = command.moduleId;
      xmp_restart_module(music_);
      break;
    // Stops only when the freed module is the one playing, so freeing another module leaves the
    // music alone.
    case Command::Kind::kMusicStop:
      if (music_ == command.module) {
        music_ = nullptr;
        musicId_ = 0;
        musicPosition_.store(0, std::memory_order_release);
      }
      break;
  }
}

void AudioMixer::MixVoice(int slot, Voice& voice, float* mix, int frames) {
  const SampleBlock* block = voice.block;
  // Without a block, end is 0, so the voice stops on its first frame.
  const std::uint64_t end = block == nullptr ? 0 : static_cast<std::uint64_t>(block->frames) << 32;
  const int channels = block == nullptr ? 1 : block->format.channels;
  const std::int16_t* samples = block == nullptr ? nullptr : block->samples.data();
  for (int f = 0; f < frames; ++f) {
    if (voice.position >= end) {
      if (voice.looping && end != 0) {
        voice.position %= end;
      } else {
        voice.active = false;
        voice.position = 0;
        ended_[slot].store(voice.generation, std::memory_order_release);
        return;
      }
    }
    // Example: position 0x1_8000_0000 gives index 1 and fraction 0.5, a sample halfway between
    // frames 1 and 2.
    const std::size_t index = static_cast<std::size_t>(voice.position >> 32);
    const float fraction =
        static_cast<float>(static_cast<double>(voice.position & 0xFFFFFFFFu) / kFixedOne);
    std::size_t next = index + 1;
    // At the last frame a looping voice blends toward frame 0, while a one-shot holds its last
    // sample.
    if (next >= block->frames) next = voice.looping ? 0 : index;
    for (int c = 0; c < 2; ++c) {
      // A mono source feeds both sides.
      const int source = channels == 2 ? c : 0;
      const float a = samples[index * channels + source];
      const float b = samples[next * channels + source];
      mix[2 * f + c] += (a + (b - a) * fraction) * (c == 0 ? voice.gainLeft : voice.gainRight);
    }
    voice.position += voice.step;
  }
}

void AudioMixer::MixMusic(float* mix, int frames) {
  if (music_ == nullptr) return;
  // Two channels of 16-bit samples per frame.
  const int bytes = frames * 2 * static_cast<int>(sizeof(std::int16_t));
  // With loop 0 the player never runs out; an error leaves this chunk silent.
  if (xmp_play_buffer(music_, musicChunk_.data(), bytes, 0) != 0) return;
  const float gain = musicGain_.load(std::memory_order_relaxed);
  for (int i = 0; i < 2 * frames; ++i) mix[i] += gain * static_cast<float>(musicChunk_[i]);
  xmp_get_frame_info(music_, &frameInfo_);
  const std::uint64_t position =
      (static_cast<std::uint64_t>(musicId_) << 32) | static_cast<std::uint32_t>(frameInfo_.pos);
  musicPosition_.store(position, std::memory_order_release);
}

// Example: 50 percent gives a gain of 0.25.
void AudioMixer::SetMusicVolume(int percent) {
  // Perceived loudness follows the square of the slider more evenly than the slider itself.
  const float share = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
  musicGain_.store(share * share, std::memory_order_relaxed);
}

void AudioMixer::Render(std::int16_t* out, int frames) {
  // Never waits: while the main thread is queueing, its commands wait for the next pass.
  if (queueMutex_.try_lock()) {
    working_.swap(pending_);
    const std::uint64_t taken = submitted_;
    queueMutex_.unlock();
    for (const Command& command : working_) Apply(command);
    working_.clear();
    applied_.store(taken, std::memory_order_release);
  }
  while (frames > 0) {
    // mix_ is filled kChunkFrames at a time, and music is rendered in the same chunk sizes.
    const int count = std::min(frames, kChunkFrames);
    std::fill_n(mix_.begin(), 2 * count, 0.0f);
    for (int slot = 0; slot < kMaxVoices; ++slot) {
      Voice& voice = voices_[slot];
      if (voice.active) MixVoice(slot, voice, mix_.data(), count);
    }
    MixMusic(mix_.data(), count);
    for (int i = 0; i < 2 * count; ++i) out[i] = ClampSample(mix_[i]);
    // out is interleaved stereo, two samples per frame.
    out += std::ptrdiff_t{2} * count;
    frames -= count;
  }
}

}  // namespace brakkon::platform
