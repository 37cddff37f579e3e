// Writes extended modules (XM, version 1.04).
#include "xm_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brakkon::bake {
namespace {

// The four bytes of this size field, the eight two-byte fields after it and the 256-byte order
// table: 4 + 16 + 256 = 276.
constexpr int kHeaderSize = 276;      // from the header-size field to the end of the order table
// WriteInstrument writes 241 bytes of instrument header and then pads with zeros up to this size,
// so 22 zero bytes close each header.
constexpr int kInstrumentSize = 263;  // instrument header as the reference tracker writes it
// Four-byte length, loop start and loop length, six one-byte fields and a 22-byte name: 12 + 6 +
// 22 = 40.
constexpr int kSampleHeaderSize = 40;

// Appends every value little-endian to one growing byte vector, which WriteXm returns whole.
class Out {
 public:
  void U8(int v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  // Low byte first, so 0x0104 goes out as 04 01.
  void U16(int v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) U8(static_cast<int>((v >> (8 * k)) & 0xFF));
  }
  // Cuts the string to width or pads it with zero bytes; a string of width characters or more gets
  // no terminator.
  void Text(const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) U8(i < s.size() ? s[i] : 0);
  }
  void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  std::vector<std::uint8_t> bytes;
};

// Cells are stored row-major, so row r, channel c sits at r * channels + c; each cell becomes
// either its five raw bytes or a flag byte followed by only its nonzero fields.
std::vector<std::uint8_t> PackPattern(const XmPattern& p, int channels) {
  std::vector<std::uint8_t> data;
  for (int row = 0; row < p.rows; ++row) {
    for (int ch = 0; ch < channels; ++ch) {
      const XmCell& c = p.cells[static_cast<std::size_t>(row) * channels + ch];
      const std::uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
      std::uint8_t mask = 0;
      for (int k = 0; k < 5; ++k) {
        // Bit k marks field k as present; zero fields are left out and read back as zero.
        if (fields[k] != 0) mask |= static_cast<std::uint8_t>(1 << k);
      }
      // With all five fields present, packing saves nothing, so the cell is written raw without a
      // flag byte.
      if (mask == 0x1F) {
        data.insert(data.end(), fields, fields + 5);
        continue;
      }
      // Example: a cell holding only note 49 becomes 0x81, 49; an empty cell becomes the single
      // byte 0x80.
      data.push_back(0x80 | mask);
      for (const std::uint8_t field : fields) {
        if (field != 0) data.push_back(field);
      }
    }
  }
  return data;
}

void WriteInstrument(Out& out, const XmInstrument& ins) {
  // The volume envelope table below has room for exactly 12 points.
  if (ins.envelope.size() > 12) throw std::invalid_argument("XM envelope has more than 12 points");
  // Kept so the padding at the end can work out how many header bytes were written.
  const std::size_t start = out.bytes.size();
  out.U32(kInstrumentSize);
  out.Text(ins.name, 22);
  out.U8(0);
  // One sample per instrument, so every entry of the note-to-sample map can stay zero.
  out.U16(1);
  out.U32(kSampleHeaderSize);
  out.Zeros(96);  // every note plays sample 0
  // Each point takes four bytes, its tick and then its value; slots past the last point are
  // zeroed.
  for (int k = 0; k < 12; ++k) {
    if (k < static_cast<int>(ins.envelope.size())) {
      out.U16(ins.envelope[k].tick);
      out.U16(ins.envelope[k].value);
    } else {
      out.U32(0);
    }
  }
  out.Zeros(48);  // panning envelope
  out.U8(static_cast<int>(ins.envelope.size()));
  out.U8(0);
  // A negative sustainPoint is written as 0, and its type bit is left clear below.
  out.U8(std::max(ins.sustainPoint, 0));
  out.U8(0);  // volume loop start
  out.U8(0);  // volume loop end
  out.U8(0);
  out.U8(0);
  out.U8(0);
  // Bit 0 turns the envelope on whenever it has points, and bit 1 adds sustain.
  int type = ins.envelope.empty() ? 0 : 1;
  if (!ins.envelope.empty() && ins.sustainPoint >= 0) type |= 2;
  out.U8(type);
  out.U8(0);
  out.U8(0);  // vibrato: sine
  out.U8(ins.vibratoSweep);
  out.U8(ins.vibratoDepth);
  out.U8(ins.vibratoRate);
  out.U16(ins.fadeout);
  out.Zeros(kInstrumentSize - (out.bytes.size() - start));

  // Lengths and loop bounds are given in bytes, and the samples are 16-bit, so counts double: 1000
  // samples give 2000.
  const auto bytes = static_cast<std::uint32_t>(ins.sample.size() * 2);
  out.U32(bytes);
  out.U32(static_cast<std::uint32_t>(ins.loopStart * 2));
  out.U32(static_cast<std::uint32_t>(ins.loopLength * 2));
  out.U8(ins.volume);
  // Written as a two's-complement byte: a finetune of -16 goes out as 0xF0.
  out.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(ins.finetune)));
  out.U8((ins.loopLength > 0 ? 1 : 0) | 0x10);  // forward loop, 16-bit
  out.U8(ins.panning);
  out.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(ins.relativeNote)));
  out.U8(0);
  out.Text(ins.name, 22);

  // Each sample is stored as its difference from the one before, wrapping modulo 65536: the
  // samples 100 and 90 go out as 100 and 0xFFF6.
  std::int16_t previous = 0;
  for (std::int16_t s : ins.sample) {
    out.U16(static_cast<std::uint16_t>(s - previous));
    previous = s;
  }
}

}  // namespace

std::vector<std::uint8_t> WriteXm(const XmModule& m) {
  // The order table holds 256 entries, and a module needs at least one.
  if (m.orders.empty() || m.orders.size() > 256) throw std::invalid_argument("XM order count");
  Out out;
  out.Text("Extended Module: ", 17);
  out.Text(m.name, 20);
  out.U8(0x1A);
  out.Text("brakkon bake", 20);
  out.U16(0x0104);
  out.U32(kHeaderSize);
  out.U16(static_cast<int>(m.orders.size()));
  out.U16(m.restart);
  out.U16(m.channels);
  out.U16(static_cast<int>(m.patterns.size()));
  out.U16(static_cast<int>(m.instruments.size()));
  out.U16(1);  // linear frequency table
  out.U16(m.speed);
  out.U16(m.bpm);
  // Entries past the order count are padded with zeros to fill the fixed table.
  for (int i = 0; i < 256; ++i) out.U8(i < static_cast<int>(m.orders.size()) ? m.orders[i] : 0);

  for (const XmPattern& p : m.patterns) {
    std::vector<std::uint8_t> data = PackPattern(p, m.channels);
    // Pattern header length: this field (4), packing type (1), row count (2) and packed size (2).
    out.U32(9);
    out.U8(0);
    out.U16(p.rows);
    out.U16(static_cast<int>(data.size()));
    out.bytes.insert(out.bytes.end(), data.begin(), data.end());
  }
  // Instruments come after every pattern, each header followed at once by its sample data.
  for (const XmInstrument& ins : m.instruments) WriteInstrument(out, ins);
  return out.bytes;
}

// Finds the semitone shift that makes a tone of sampleHz, recorded at sampleRate, play at
// targetHz; e.g. a rate of 16726 with sampleHz equal to targetHz gives log2(2) = 1, so 12
// semitones.
void TuneSample(XmInstrument& instrument, double sampleRate, double sampleHz, double targetHz) {
  // Without tuning, C-4 plays the sample at 8363 Hz.
  double semis = 12.0 * std::log2(sampleRate * targetHz / sampleHz / 8363.0);
  int whole = static_cast<int>(std::lround(semis));
  // The remainder becomes 128ths of a semitone: 12.3 gives whole 12 and fine 38, while 12.7 rounds
  // to whole 13 and fine -38.
  int fine = static_cast<int>(std::lround((semis - whole) * 128));
  if (fine > 127) {
    fine -= 128;
    ++whole;
  }
  // Both values are later written as signed bytes in the sample header.
  instrument.relativeNote = whole;
  instrument.finetune = std::clamp(fine, -128, 127);
}

}  // namespace brakkon::bake
