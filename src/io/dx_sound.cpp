// Sound device component, sound list, sound items and their buffers, WAVE images.
#include "io/dx_sound.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstring>

#include "engine/byte_reader.h"
#include "engine/component_reader.h"

namespace brakkon::io {

namespace {

constexpr std::uint32_t kChunkFmt = 0x20746D66;   // "fmt "
constexpr std::uint32_t kChunkData = 0x61746164;  // "data"
constexpr std::uint32_t kPollIntervalMs = 10;     // Wait mode's status polling

// Written low byte first, the byte order RIFF sizes use.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Copies exactly four characters, with no terminator.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

[[noreturn]] void NotMade() {
  // This is the single error for any use of a buffer that was never made.
  throw EDirectSoundBufferError(fmt::sprintf("%s not made", "IDirectSoundBuffer"));
}

using Store = std::shared_ptr<const platform::IFileView>;

// An item's `Wave` as a stream sees it: the image is a defined binary property.
class WaveStreamObject : public engine::TStreamObject {
 public:
  // store_ keeps a reference to the caller's Store, so this object must not outlive it; these
  // objects exist only while Read runs.
  WaveStreamObject(TWave& wave, const Store& store) : wave_(wave), store_(store) {}
  void DefineProperties(engine::TPropertyList& properties) override {
    // The callback runs when the reader meets the WAVE property, and it passes the store so the
    // wave can point into the file's bytes instead of copying them.
    properties.Binary(
        "WAVE", [this](std::span<const std::uint8_t> image) { wave_.ReadWave(image, store_); });
  }

 private:
  TWave& wave_;
  const Store& store_;
};

class ItemStreamObject : public engine::TStreamObject {
 public:
  ItemStreamObject(TWaveCollectionItem& item, const Store& store)
      : item_(item), wave_(item.Wave(), store) {}
  void DefineProperties(engine::TPropertyList& properties) override {
    TWaveCollectionItem& item = item_;
    properties.String("Name", [&item](const std::string& name) { item.SetName(name); });
    properties.Boolean("Looped", [&item](bool looped) { item.SetLooped(looped); });
    properties.Integer("MaxPlayingCount",
                       [&item](std::int32_t count) { item.SetMaxPlayingCount(count); });
    properties.Object("Wave", &wave_);
  }

 private:
  TWaveCollectionItem& item_;
  WaveStreamObject wave_;
};

class ListStreamObject : public engine::TStreamObject, public engine::TCollectionTarget {
 public:
  ListStreamObject(TWaveCollection& collection, const Store& store)
      : collection_(collection), store_(store) {}
  void DefineProperties(engine::TPropertyList&) override {}
  // The collection reader calls ClearItems once, then AddItem for each stored item; each call
  // appends a named, indexed item and returns a streamer that borrows it.
  void ClearItems() override { collection_.Clear(); }
  std::unique_ptr<engine::TStreamObject> AddItem() override {
    return std::make_unique<ItemStreamObject>(collection_.Add(), store_);
  }

 private:
  TWaveCollection& collection_;
  const Store& store_;
};

// The temporary root a sound archive is read into.
class WaveCollectionComponent : public engine::TStreamObject {
 public:
  WaveCollectionComponent(TWaveCollection& collection, const Store& store)
      : list_(collection, store) {}
  void DefineProperties(engine::TPropertyList& properties) override {
    engine::DefineComponentRootProperties(properties);
    properties.Collection("List", list_, &list_);
  }

 private:
  ListStreamObject list_;
};

}  // namespace

// A reading stream: it does not own `image`, which must outlive the stream and every span the
// stream returns.
TWaveStream::TWaveStream(std::span<const std::uint8_t> image) : image_(image) {}

TWaveStream::TWaveStream() : writing_(true) {}

void TWaveStream::Open(bool write) {
  // A stream opens only once; reading parses at open, so a bad image throws here.
  if (opened_) throw EWaveStreamError("Stream has already been opened");
  writing_ = write;
  if (!write) Parse();
  opened_ = true;
}

void TWaveStream::RequireOpen() const {
  if (!opened_) throw EWaveStreamError("Stream not opend");
}

void TWaveStream::Parse() {
  // The image needs at least the 12-byte header "RIFF", size, "WAVE"; the size field is not
  // checked.
  if (image_.size() < 12 || std::memcmp(image_.data(), "RIFF", 4) != 0 ||
      std::memcmp(image_.data() + 8, "WAVE", 4) != 0) {
    throw EWaveStreamError("Wave is invalid");
  }
  engine::ByteReader in(image_);
  in.Seek(12);
  for (;;) {
    // A short read leaves the rest of the header zero: the end of the image reads
    // as an identifier of zero, which ends the chunks.
    std::uint8_t header[8] = {};
    const std::size_t got = std::min<std::size_t>(sizeof header, in.Remaining());
    std::memcpy(header, in.Bytes(got).data(), got);
    engine::ByteReader fields(header);
    const std::uint32_t id = fields.U32();
    const std::uint32_t length = fields.U32();
    if (id == 0) break;
    if (id == kChunkFmt) {
      // The spans point into image_ without copying, and a later chunk with the same identifier
      // replaces an earlier one.
      format_ = in.Bytes(length);
    } else if (id == kChunkData) {
      data_ = in.Bytes(length);
    } else if (length > in.Remaining()) {
      break;  // skipping past the end leaves nothing more to read
    } else {
      in.Skip(length);
    }
  }
}

std::span<const std::uint8_t> TWaveStream::FormatBlock() const {
  RequireOpen();
  // Spans into the written vectors become invalid after a later SetFormat or Write.
  return writing_ ? std::span<const std::uint8_t>(writtenFormat_) : format_;
}

std::span<const std::uint8_t> TWaveStream::Data() const {
  RequireOpen();
  return writing_ ? std::span<const std::uint8_t>(writtenData_) : data_;
}

void TWaveStream::SetFormat(std::span<const std::uint8_t> format) {
  RequireOpen();
  writtenFormat_.assign(format.begin(), format.end());
}

void TWaveStream::Write(std::span<const std::uint8_t> samples) {
  RequireOpen();
  // Samples can be written only after a format has been set.
  if (writtenFormat_.empty()) throw EWaveStreamError("Format is invalid");
  writtenData_.insert(writtenData_.end(), samples.begin(), samples.end());
}

std::vector<std::uint8_t> TWaveStream::Image() const {
  RequireOpen();
  std::vector<std::uint8_t> out;
  out.reserve(12 + 8 + writtenFormat_.size() + 8 + writtenData_.size());
  PutTag(out, "RIFF");
  // The RIFF size counts everything after the size field: with a 16-byte format and 100 data bytes
  // it is 4 + 8 + 16 + 8 + 100 = 136, and the whole image is 144 bytes.
  PutU32(out, static_cast<std::uint32_t>(4 + 8 + writtenFormat_.size() + 8 + writtenData_.size()));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, static_cast<std::uint32_t>(writtenFormat_.size()));
  out.insert(out.end(), writtenFormat_.begin(), writtenFormat_.end());
  PutTag(out, "data");
  PutU32(out, static_cast<std::uint32_t>(writtenData_.size()));
  out.insert(out.end(), writtenData_.begin(), writtenData_.end());
  return out;
}

void TWave::Clear() {
  store_.reset();
  format_ = {};
  data_ = {};
}

void TWave::ReadWave(std::span<const std::uint8_t> image,
                     std::shared_ptr<const platform::IFileView> store) {
  Clear();
  TWaveStream stream(image);
  stream.Open(false);
  // Without a store, the bytes are copied into an owned buffer; with one, the spans point into
  // `image` and the store keeps those bytes alive.
  if (!store) return Assign(stream.FormatBlock(), stream.Data());
  store_ = std::move(store);
  format_ = stream.FormatBlock();
  data_ = stream.Data();
}

void TWave::Assign(std::span<const std::uint8_t> format, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> both(format.begin(), format.end());
  both.insert(both.end(), data.begin(), data.end());
  auto held = std::make_shared<platform::HeldBytes>(std::move(both));
  format_ = held->Bytes().first(format.size());
  // Format and data share one allocation: with a 16-byte format and 100 data bytes, format_ covers
  // bytes 0..15 and data_ covers bytes 16..115.
  data_ = held->Bytes().subspan(format.size());
  store_ = std::move(held);
}

void TWave::Filled() const {
  // The buffer now holds the samples, so the store is asked to Evict its copy.
  if (store_) store_->Evict();
}

TDXSound::TDXSound(platform::IAudio& audio) : audio_(audio) {}

TDXSound::~TDXSound() {
  // Finalize runs first, so listeners get dsntFinalize before dsntDestroying.
  Finalize();
  Notify(TDXSoundNotifyType::dsntDestroying);
}

void TDXSound::Initialize() {
  Finalize();
  // If Open fails, only dsntInitializing has been sent and initialized_ stays false.
  Notify(TDXSoundNotifyType::dsntInitializing);
  if (!audio_.Open()) {
    throw EDirectSoundError(fmt::sprintf("%s cannot be initialized", "DirectSound"));
  }
  initialized_ = true;
  Notify(TDXSoundNotifyType::dsntInitialize);
  Notify(TDXSoundNotifyType::dsntRestore);
}

void TDXSound::Finalize() {
  if (!initialized_) return;
  // Listeners are told while the device is still open, so they can free their buffers before
  // Close.
  Notify(TDXSoundNotifyType::dsntFinalize);
  initialized_ = false;
  audio_.Close();
}

void TDXSound::Restore() {
  if (initialized_) Notify(TDXSoundNotifyType::dsntRestore);
}

int TDXSound::RegisterNotifyEvent(TDXSoundListener listener) {
  return listeners_.Register(std::move(listener));
}

void TDXSound::UnRegisterNotifyEvent(int id) {
  listeners_.Unregister(id);
}

void TDXSound::Notify(TDXSoundNotifyType type) {
  listeners_.Notify(*this, type);
}

void TDirectSoundBuffer::LoadFromWave(const TWave& wave) {
  // The old buffer is freed first, so after a failure id_ is 0 and the buffer reads as not made.
  Release();
  platform::IAudio& audio = sound_.Audio();
  const int id = audio.CreateBuffer(wave.FormatBlock(), wave.Data().size());
  if (id == 0) throw EDirectSoundBufferError(fmt::sprintf("%s cannot be made", "Sound Buffer"));
  if (!audio.WriteBuffer(id, wave.Data())) {
    // The buffer is freed when the write fails, so no device buffer is left without an owner.
    audio.FreeBuffer(id);
    throw EDirectSoundBufferError(fmt::sprintf("%s cannot be locked", "Sound Buffer"));
  }
  wave.Filled();
  id_ = id;
}

void TDirectSoundBuffer::Duplicate(const TDirectSoundBuffer& source) {
  Release();
  // An unmade source leaves this buffer unmade, and callers check Made().
  if (source.Made()) id_ = sound_.Audio().DuplicateBuffer(source.id_);
}

void TDirectSoundBuffer::Release() {
  if (id_ == 0) return;
  sound_.Audio().FreeBuffer(id_);
  id_ = 0;
}

int TDirectSoundBuffer::Require() const {
  if (id_ == 0) NotMade();
  return id_;
}

void TDirectSoundBuffer::Play(bool looping) {
  sound_.Audio().Play(Require(), looping);
}

void TDirectSoundBuffer::Stop() {
  sound_.Audio().Stop(Require());
}

void TDirectSoundBuffer::SetPosition(std::uint32_t byteOffset) {
  sound_.Audio().SetPosition(Require(), byteOffset);
}

void TDirectSoundBuffer::SetFrequency(std::int32_t hz) {
  sound_.Audio().SetFrequency(Require(), hz);
}

void TDirectSoundBuffer::SetPan(std::int32_t pan) {
  sound_.Audio().SetPan(Require(), pan);
}

void TDirectSoundBuffer::SetVolume(std::int32_t volume) {
  sound_.Audio().SetVolume(Require(), volume);
}

platform::SoundStatus TDirectSoundBuffer::Status() {
  return sound_.Audio().Status(Require());
}

void TWaveCollectionItem::SetName(std::string_view name) {
  // The item is unlinked under its old name and linked under the new one, so the name index stays
  // consistent.
  collection_.index_.Unlink(*this);
  name_ = std::string(name);
  collection_.index_.Link(*this);
}

void TWaveCollectionItem::SetLooped(bool looped) {
  if (looped == looped_) return;
  // Playback stops before the mode changes because looped and one-shot plays use different
  // buffers.
  Stop();
  looped_ = looped;
}

void TWaveCollectionItem::SetMaxPlayingCount(std::int32_t count) {
  count = std::max(count, 0);
  if (count == maxPlayingCount_) return;
  maxPlayingCount_ = count;
  // Existing play buffers are dropped, so the pool regrows under the new limit; 0 means no limit
  // in TakePlayBuffer.
  if (initialized_) playBuffers_.clear();
}

TDirectSoundBuffer& TWaveCollectionItem::EnsureMainBuffer() {
  if (!mainBuffer_) Restore();
  if (!mainBuffer_) NotMade();
  return *mainBuffer_;
}

TDirectSoundBuffer* TWaveCollectionItem::TakePlayBuffer() {
  // The first idle buffer is reused.
  for (const auto& buffer : playBuffers_) {
    const platform::SoundStatus status = buffer->Status();
    if (!status.playing && !status.looping) return buffer.get();
  }
  if (maxPlayingCount_ > 0 && playBuffers_.size() >= static_cast<std::size_t>(maxPlayingCount_)) {
    // When every buffer is busy and the pool is full, the oldest one is cut off and reused: with a
    // limit of 2 and [A, B] both playing, the rotate gives [B, A] and returns A.
    std::rotate(playBuffers_.begin(), playBuffers_.begin() + 1, playBuffers_.end());
    return playBuffers_.back().get();
  }
  if (!mainBuffer_) Restore();
  if (!mainBuffer_) return nullptr;
  auto duplicate = std::make_unique<TDirectSoundBuffer>(*collection_.DXSound());
  duplicate->Duplicate(*mainBuffer_);
  // A buffer the device could not make is not kept: it would fail every later
  // play of this sound, not just this one.
  if (!duplicate->Made()) NotMade();
  playBuffers_.push_back(std::move(duplicate));
  return playBuffers_.back().get();
}

void TWaveCollectionItem::Play(bool wait) {
  if (!initialized_) return;
  if (looped_) {
    // Looped plays use only the main buffer and keep the Frequency, Pan and Volume that Restore
    // set.
    TDirectSoundBuffer& main = EnsureMainBuffer();
    main.Stop();
    main.SetPosition(0);
    main.Play(true);
    return;
  }
  TDirectSoundBuffer* buffer = TakePlayBuffer();
  // When no buffer can be made, the sound is silently not played.
  if (buffer == nullptr) return;
  buffer->Stop();
  buffer->SetPosition(0);
  buffer->SetFrequency(Frequency);
  buffer->SetPan(Pan);
  buffer->SetVolume(Volume);
  buffer->Play(false);
  if (!wait) return;
  // With `wait`, this blocks and polls every kPollIntervalMs until the buffer is neither playing
  // nor looping.
  for (;;) {
    const platform::SoundStatus status = buffer->Status();
    if (!status.playing && !status.looping) break;
    collection_.DXSound()->Audio().Sleep(kPollIntervalMs);
  }
}

void TWaveCollectionItem::Stop() {
  if (!initialized_) return;
  if (!mainBuffer_) NotMade();
  mainBuffer_->Stop();
  for (const auto& buffer : playBuffers_) buffer->Stop();
}

void TWaveCollectionItem::Restore() {
  // An empty wave has nothing to load, and the item stays without buffers.
  if (wave_.Empty()) return;
  if (!initialized_) {
    // Restore can initialize the item on demand once the collection's device is ready.
    if (collection_.DeviceReady()) Initialize();
    if (!initialized_) return;
  }
  if (!mainBuffer_) mainBuffer_ = std::make_unique<TDirectSoundBuffer>(*collection_.DXSound());
  // The wave is reloaded on each restore; LoadFromWave releases the previous buffer.
  mainBuffer_->LoadFromWave(wave_);
  mainBuffer_->SetFrequency(Frequency);
  mainBuffer_->SetPan(Pan);
  mainBuffer_->SetVolume(Volume);
}

void TWaveCollectionItem::Finalize() {
  if (!initialized_) return;
  initialized_ = false;
  // The play buffers are freed before the main buffer they were duplicated from.
  playBuffers_.clear();
  mainBuffer_.reset();
}

void TWaveCollectionItem::Initialize() {
  Finalize();
  // The item counts as initialized only when the device is ready; its buffers are made later by
  // Restore.
  initialized_ = collection_.DeviceReady();
}

TWaveCollection::~TWaveCollection() {
  Clear();
}

TWaveCollectionItem& TWaveCollection::Items(int index) {
  if (index < 0 || index >= Count()) {
    throw engine::EListError(fmt::sprintf("List index out of bounds (%d)", index));
  }
  return *items_[index];
}

TWaveCollectionItem& TWaveCollection::Add() {
  // Items are held through unique_ptr, so references to them stay valid as the vector grows.
  items_.push_back(std::make_unique<TWaveCollectionItem>(*this));
  TWaveCollectionItem& item = *items_.back();
  index_.Link(item);
  return item;
}

void TWaveCollection::Clear() {
  items_.clear();
  index_.Clear();
}

TWaveCollectionItem& TWaveCollection::Find(std::string_view name) {
  if (auto* item = static_cast<TWaveCollectionItem*>(index_.Find(name))) return *item;
  throw EWaveCollectionError(fmt::sprintf("Wave '%s' not found", name));
}

void TWaveCollection::LoadFromFile(const std::string& fileName) {
  // The whole file is held in memory and serves as the store that the waves point into.
  LoadFromFile(std::make_shared<platform::HeldBytes>(engine::ReadFileBytes(fileName)));
}

void TWaveCollection::LoadFromFile(const std::shared_ptr<const platform::IFileView>& file) {
  Read(file->Bytes(), file);
  // Reading and filling the buffers touched every wave.
  file->Evict();
}

void TWaveCollection::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  // Without a store, every wave copies its own bytes.
  Read(bytes, nullptr);
}

void TWaveCollection::Read(std::span<const std::uint8_t> bytes, const Store& store) {
  Clear();
  {
    // Scoped so the streaming objects, which hold references to `store`, are gone before any
    // buffers are made.
    WaveCollectionComponent root(*this, store);
    engine::ReadComponentResource(bytes, root);
  }
  // Without a ready device, the items wait for a later dsntInitialize notification.
  if (DeviceReady()) {
    for (const auto& item : items_) item->Initialize();
    Restore();
  }
}

void TWaveCollection::Initialize(TDXSound* sound) {
  // Items are finalized under the old device before sound_ changes.
  for (const auto& item : items_) item->Finalize();
  sound_ = sound;
  for (const auto& item : items_) item->Initialize();
}

void TWaveCollection::Finalize() {
  for (const auto& item : items_) item->Finalize();
  sound_ = nullptr;
}

void TWaveCollection::Restore() {
  for (const auto& item : items_) item->Restore();
}

TDXWaveList::~TDXWaveList() {
  Release();
}

void TDXWaveList::Release() {
  if (sound_ != nullptr) {
    // Unregistering and finalizing happen only while the list is attached to a device.
    sound_->UnRegisterNotifyEvent(listenerId_);
    items_.Finalize();
  }
  sound_ = nullptr;
  listenerId_ = 0;
}

void TDXWaveList::SetDXSound(TDXSound* sound) {
  if (sound == sound_) return;
  Release();
  sound_ = sound;
  if (sound_ == nullptr) return;
  // The lambda captures this, so the list must unregister before it is destroyed, which the
  // destructor's Release does.
  listenerId_ = sound_->RegisterNotifyEvent([this](TDXSound& sender, TDXSoundNotifyType type) {
    switch (type) {
      case TDXSoundNotifyType::dsntInitialize:
        items_.Initialize(&sender);
        break;
      case TDXSoundNotifyType::dsntRestore:
        items_.Restore();
        break;
      case TDXSoundNotifyType::dsntFinalize:
        items_.Finalize();
        break;
      case TDXSoundNotifyType::dsntDestroying:
        items_.Finalize();
        // The listener unregisters itself during the notification, because the sender is being
        // destroyed.
        sender.UnRegisterNotifyEvent(listenerId_);
        sound_ = nullptr;
        listenerId_ = 0;
        break;
      case TDXSoundNotifyType::dsntInitializing:
        break;
    }
  });
  // A device that is already up sends no notification of its own.
  if (sound_->Initialized()) {
    items_.Initialize(sound_);
    items_.Restore();
  }
}

void PlaySound(TDXWaveList& list, bool soundOn, std::string_view name, bool wait) {
  // When sound is off, the name is never looked up, so an unknown name does not throw.
  if (!soundOn) return;
  TWaveCollectionItem& item = list.Items().Find(name);
  // Stopping first makes a sound that is already playing restart from the beginning.
  item.Stop();
  item.Play(wait);
}

void StopSound(TDXWaveList& list, bool soundOn, std::string_view name) {
  if (!soundOn) return;
  list.Items().Find(name).Stop();
}

}  // namespace brakkon::io
