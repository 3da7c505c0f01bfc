// dxf_generator SIZE OUTPUT: writes a synthetic but realistic ASCII DXF drawing of at least SIZE
// bytes (suffixes K, M, G, T in powers of 1024) for benchmarking dxfcollapse.
//
// The drawing looks like what AutoCAD writes: group codes right-aligned in a three-character
// field, CR LF line ends, a HEADER, TABLES (APPID, LAYER, BLOCK_RECORD), BLOCKS and an ENTITIES
// section with a seeded mix of LINE, CIRCLE, ARC, 3DFACE, POLYLINE/VERTEX/SEQEND, LWPOLYLINE,
// TEXT and INSERT, carrying Z values, elevations, thicknesses, extrusions, handles, subclass
// markers and extended data. The same SIZE always gives the same bytes.
//
// On success it prints, one "key=value" per line, what a benchmark needs to check a collapsed
// copy: the file's size, its line count, the number of value lines that collapsing rewrites and
// the size the collapsed file must have.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// --- random numbers: xoshiro256**, seeded through splitmix64, so that runs are reproducible.

class Random {
 public:
  explicit Random(std::uint64_t seed) {
    for (auto& word : state_) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }

  /// A number in [0, n), n > 0. The bias of a remainder or a scaled product is negligible for
  /// the ranges drawn here.
  std::uint64_t Below(std::uint64_t n) {
    // Multiplying the top 32 bits is much cheaper than a 64-bit division.
    if (n <= UINT32_MAX) return ((Next() >> 32) * n) >> 32;
    return Next() % n;
  }
  std::int64_t Between(std::int64_t low, std::int64_t high) {  // both included
    return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low) + 1));
  }
  bool Percent(unsigned p) { return Below(100) < p; }

  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Below(N)];
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> state_{};
};

// --- output file

class File {
 public:
  explicit File(const std::string& name)
      : name_(name), fd_(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (fd_ < 0) Fail("cannot create");
  }
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  void Write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("cannot write");
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("cannot close");
  }

 private:
  [[noreturn]] void Fail(const char* what) const {
    throw std::runtime_error(std::string(what) + " " + name_ + ": " + std::strerror(errno));
  }

  std::string name_;
  int fd_;
};

// --- DXF writer: group-code/value pairs into one large block, written out when full.

// The group codes whose value lines collapsing rewrites (to "0.0", or "1.0" for 230).
bool IsCollapsed(int code) {
  return (code >= 30 && code <= 39) || code == 210 || code == 220 || code == 230;
}

// A real number as a decimal fixed-point value: mantissa / 10^decimals.
struct Real {
  std::int64_t mantissa;
  int decimals;
};

class DxfWriter {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{8} << 20;
  // No single pair is longer than this; a pair is only started with this much room left.
  static constexpr std::size_t kMaxPair = 512;

  explicit DxfWriter(File& file) : file_(file), block_(std::make_unique<char[]>(kBlockSize)) {}

  void Text(int code, std::string_view value) {
    char* p = Begin(code);
    std::memcpy(p, value.data(), value.size());
    End(code, p + value.size(), value.size());
  }

  void Int(int code, std::int64_t value) {
    char* start = Begin(code);
    char* p = start;
    if (value < 0) {
      *p++ = '-';
      value = -value;
    }
    p = Digits(p, static_cast<std::uint64_t>(value), 1);
    End(code, p, static_cast<std::size_t>(p - start));
  }

  void Hex(int code, std::uint64_t value) {
    char* start = Begin(code);
    char buffer[16];
    char* q = buffer + sizeof buffer;
    do {
      *--q = "0123456789ABCDEF"[value & 15];
      value >>= 4;
    } while (value != 0);
    const auto n = static_cast<std::size_t>(buffer + sizeof buffer - q);
    std::memcpy(start, q, n);
    End(code, start + n, n);
  }

  /// Writes a real as AutoCAD does: no exponent, trailing zeros dropped, but at least one digit
  /// after the point ("0.0", "-1.0", "12.5").
  void Number(int code, Real value) {
    char* start = Begin(code);
    char* p = start;
    std::uint64_t m = static_cast<std::uint64_t>(value.mantissa);
    if (value.mantissa < 0) {
      *p++ = '-';
      m = 0 - m;
    }
    std::uint64_t scale = 1;
    for (int i = 0; i < value.decimals; ++i) scale *= 10;
    std::uint64_t fraction = m % scale;
    int decimals = value.decimals;
    while (decimals > 1 && fraction % 10 == 0) {
      fraction /= 10;
      --decimals;
    }
    p = Digits(p, m / scale, 1);
    *p++ = '.';
    p = Digits(p, fraction, decimals > 0 ? decimals : 1);
    End(code, p, static_cast<std::size_t>(p - start));
  }

  void Flush() {
    file_.Write(block_.get(), used_);
    flushed_ += used_;
    used_ = 0;
  }

  std::uint64_t bytes() const { return flushed_ + used_; }
  std::uint64_t lines() const { return lines_; }
  std::uint64_t rewritten_values() const { return rewritten_values_; }
  /// Size of the file once every collapsed value line reads "0.0" or "1.0".
  std::uint64_t collapsed_bytes() const { return bytes() - shrink_; }

 private:
  // Writes the group-code line and returns where the value goes.
  char* Begin(int code) {
    if (kBlockSize - used_ < kMaxPair) Flush();
    char* p = block_.get() + used_;
    if (code < 10) *p++ = ' ';
    if (code < 100) *p++ = ' ';
    p = Digits(p, static_cast<std::uint64_t>(code), 1);
    *p++ = '\r';
    *p++ = '\n';
    return p;
  }

  void End(int code, char* p, std::size_t value_size) {
    *p++ = '\r';
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - block_.get());
    lines_ += 2;
    if (IsCollapsed(code)) {
      ++rewritten_values_;
      shrink_ += value_size - 3;  // every value written for these codes has at least 3 bytes
    }
  }

  // Writes |value| in decimal with at least |width| digits (zero-padded), two digits at a time.
  static char* Digits(char* p, std::uint64_t value, int width) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char buffer[24];
    char* q = buffer + sizeof buffer;
    while (value >= 100) {
      q -= 2;
      std::memcpy(q, kPairs + 2 * (value % 100), 2);
      value /= 100;
    }
    if (value >= 10) {
      q -= 2;
      std::memcpy(q, kPairs + 2 * value, 2);
    } else {
      *--q = static_cast<char>('0' + value);
    }
    while (buffer + sizeof buffer - q < width) *--q = '0';
    const auto n = static_cast<std::size_t>(buffer + sizeof buffer - q);
    std::memcpy(p, q, n);
    return p + n;
  }

  File& file_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
  std::uint64_t lines_ = 0;
  std::uint64_t rewritten_values_ = 0;
  std::uint64_t shrink_ = 0;
};

// --- the drawing

constexpr std::array<std::string_view, 12> kLayers = {
    "0",           "A-WALL", "A-DOOR", "A-GLAZ", "C-TOPO-MAJR", "C-TOPO-MINR",
    "C-PROP-LINE", "E-LITE", "S-GRID", "M-DUCT", "SURVEY-PTS",  "3D-MESH"};
constexpr std::array<std::string_view, 3> kBlocks = {"TREE", "DOOR_900", "NORTH_ARROW"};
constexpr std::array<std::string_view, 3> kApps = {"ACAD", "SURVEY_POINTS", "CIVIL_LINK"};
constexpr std::array<std::string_view, 8> kWords = {"FFL",        "ROOM",        "EXISTING GROUND",
                                                    "MANHOLE",    "CL ROAD",     "TOP OF WALL",
                                                    "SPOT LEVEL", "BOUNDARY PEG"};

// Handles of the objects the entities belong to.
constexpr std::uint64_t kModelSpaceHandle = 0x1F;
constexpr std::uint64_t kFirstEntityHandle = 0x100;

class Drawing {
 public:
  explicit Drawing(DxfWriter& out) : out_(out), random_(0x5EED'DCF0'2024ull) {}

  void Write(std::uint64_t target_size) {
    Header();
    Tables();
    Blocks();
    Section("ENTITIES");
    // What follows the last entity: "  0" ENDSEC "  0" EOF, each line with CR LF.
    constexpr std::uint64_t kTail = 5 + 8 + 5 + 5;
    while (out_.bytes() + kTail < target_size) Entity();
    out_.Text(0, "ENDSEC");
    out_.Text(0, "EOF");
    out_.Flush();
  }

 private:
  // Drawing extents in drawing units (millimetres on a site plan) and heights.
  static constexpr std::int64_t kMaxX = 250'000, kMaxY = 180'000, kMinZ = -2'000, kMaxZ = 45'000;

  // A value in [low, high) with a realistic number of decimals, as a CAD program that stores
  // doubles writes them: most with all of their 16 significant digits, some rounded, a few whole.
  Real Coordinate(std::int64_t low, std::int64_t high) {
    static constexpr std::array<int, 8> kDecimals = {0, 2, 3, 6, 16, 16, 16, 16};
    const std::int64_t whole = random_.Between(low, high - 1);
    int decimals = random_.Pick(kDecimals);
    for (std::int64_t rest = whole < 0 ? -whole : whole; rest >= 1 && decimals > 0; rest /= 10) {
      --decimals;  // each digit before the point takes one of the 16
    }
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const auto fraction =
        static_cast<std::int64_t>(random_.Below(static_cast<std::uint64_t>(scale)));
    return {whole * scale + (whole < 0 ? -fraction : fraction), decimals};
  }
  // Z values: a flat drawing with some 3D content; many lie on the ground plane.
  Real Z() { return random_.Percent(40) ? Real{0, 1} : Coordinate(kMinZ, kMaxZ); }
  Real Whole(std::int64_t value) { return {value, 0}; }

  void Point(int code, Real x, Real y, Real z) {
    out_.Number(code, x);
    out_.Number(code + 10, y);
    out_.Number(code + 20, z);
  }
  void RandomPoint(int code) { Point(code, Coordinate(0, kMaxX), Coordinate(0, kMaxY), Z()); }

  void Section(std::string_view name) {
    out_.Text(0, "SECTION");
    out_.Text(2, name);
  }
  void EndSection() { out_.Text(0, "ENDSEC"); }

  void Header() {
    Section("HEADER");
    out_.Text(9, "$ACADVER");
    out_.Text(1, "AC1015");
    out_.Text(9, "$INSBASE");
    Point(10, Whole(0), Whole(0), Whole(0));
    out_.Text(9, "$EXTMIN");
    Point(10, Whole(0), Whole(0), Whole(kMinZ));
    out_.Text(9, "$EXTMAX");
    Point(10, Whole(kMaxX), Whole(kMaxY), Whole(kMaxZ));
    out_.Text(9, "$ELEVATION");
    out_.Number(40, Whole(0));
    out_.Text(9, "$THICKNESS");
    out_.Number(40, Whole(0));
    out_.Text(9, "$INSUNITS");
    out_.Int(70, 4);
    out_.Text(9, "$HANDSEED");
    out_.Hex(5, 0xFFFFFF);
    EndSection();
  }

  template <std::size_t N>
  void Table(std::string_view name, std::uint64_t handle,
             const std::array<std::string_view, N>& records, std::string_view record_subclass) {
    out_.Text(0, "TABLE");
    out_.Text(2, name);
    out_.Hex(5, handle);
    out_.Text(100, "AcDbSymbolTable");
    out_.Int(70, static_cast<std::int64_t>(N));
    for (std::size_t i = 0; i < N; ++i) {
      out_.Text(0, name);
      out_.Hex(5, handle + 1 + i);
      out_.Text(330, "0");
      out_.Text(100, "AcDbSymbolTableRecord");
      out_.Text(100, record_subclass);
      out_.Text(2, records[i]);
      out_.Int(70, 0);
      if (name == "LAYER") {
        out_.Int(62, static_cast<std::int64_t>(1 + i % 7));
        out_.Text(6, "CONTINUOUS");
        out_.Int(370, -3);
      }
    }
    out_.Text(0, "ENDTAB");
  }

  void Tables() {
    Section("TABLES");
    Table("APPID", 0x10, kApps, "AcDbRegAppTableRecord");
    Table("LAYER", 0x20, kLayers, "AcDbLayerTableRecord");
    Table("BLOCK_RECORD", 0x40, kBlocks, "AcDbBlockTableRecord");
    EndSection();
  }

  void Blocks() {
    Section("BLOCKS");
    for (std::size_t i = 0; i < kBlocks.size(); ++i) {
      out_.Text(0, "BLOCK");
      out_.Hex(5, 0x50 + 2 * i);
      out_.Text(100, "AcDbEntity");
      out_.Text(8, "0");
      out_.Text(100, "AcDbBlockBegin");
      out_.Text(2, kBlocks[i]);
      out_.Int(70, 0);
      Point(10, Whole(0), Whole(0), Whole(0));
      out_.Text(3, kBlocks[i]);
      Circle();
      Line();
      Line();
      out_.Text(0, "ENDBLK");
      out_.Hex(5, 0x51 + 2 * i);
      out_.Text(100, "AcDbEntity");
      out_.Text(8, "0");
      out_.Text(100, "AcDbBlockEnd");
    }
    EndSection();
  }

  // --- entities

  void Entity() {
    const auto roll = random_.Below(100);
    if (roll < 28) {
      Line();
    } else if (roll < 38) {
      Circle();
    } else if (roll < 48) {
      Arc();
    } else if (roll < 60) {
      Face();
    } else if (roll < 67) {
      Polyline();
    } else if (roll < 79) {
      LwPolyline();
    } else if (roll < 91) {
      Label();
    } else {
      Insert();
    }
  }

  // Writes what every entity starts with; returns its layer.
  std::string_view Common(std::string_view type, std::string_view subclass) {
    out_.Text(0, type);
    out_.Hex(5, handle_++);
    out_.Hex(330, kModelSpaceHandle);
    out_.Text(100, "AcDbEntity");
    const std::string_view layer = random_.Pick(kLayers);
    out_.Text(8, layer);
    if (random_.Percent(15)) out_.Int(62, random_.Between(1, 255));
    static constexpr std::array<int, 4> kLineWeights = {13, 25, 35, 50};
    if (random_.Percent(5)) out_.Int(370, random_.Pick(kLineWeights));
    out_.Text(100, subclass);
    return layer;
  }

  void Thickness() {
    if (random_.Percent(20)) out_.Number(39, Coordinate(1, 3'000));
  }

  // The normal of an object's plane: usually left out (0, 0, 1); mirrored objects have
  // (0, 0, -1); a few lie in a tilted plane.
  void Extrusion() {
    const auto roll = random_.Below(100);
    if (roll < 70) return;
    if (roll < 82) {
      Point(210, Whole(0), Whole(0), Whole(1));
    } else if (roll < 95) {
      Point(210, Whole(0), Whole(0), Whole(-1));
    } else {
      Point(210, Real{0, 1}, Real{-7071067811865476, 16}, Real{7071067811865475, 16});
    }
  }

  void ExtendedData() {
    if (!random_.Percent(15)) return;
    out_.Text(1001, random_.Pick(kApps));
    out_.Text(1002, "{");
    out_.Text(1000, random_.Pick(kWords));
    Point(1010, Coordinate(0, kMaxX), Coordinate(0, kMaxY), Coordinate(kMinZ, kMaxZ));
    out_.Number(1040, Coordinate(0, 100));
    out_.Int(1070, random_.Between(0, 32767));
    out_.Text(1002, "}");
  }

  void Line() {
    Common("LINE", "AcDbLine");
    Thickness();
    RandomPoint(10);
    RandomPoint(11);
    Extrusion();
    ExtendedData();
  }

  void Circle() {
    Common("CIRCLE", "AcDbCircle");
    Thickness();
    RandomPoint(10);
    out_.Number(40, Coordinate(1, 5'000));
    Extrusion();
    ExtendedData();
  }

  void Arc() {
    Common("ARC", "AcDbCircle");
    Thickness();
    RandomPoint(10);
    out_.Number(40, Coordinate(1, 5'000));
    Extrusion();
    out_.Text(100, "AcDbArc");
    out_.Number(50, Coordinate(0, 360));
    out_.Number(51, Coordinate(0, 360));
    ExtendedData();
  }

  void Face() {
    Common("3DFACE", "AcDbFace");
    for (int corner = 0; corner < 4; ++corner) RandomPoint(10 + corner);
    if (random_.Percent(10)) out_.Int(70, random_.Between(1, 15));
    ExtendedData();
  }

  void Polyline() {
    const bool three_d = random_.Percent(60);
    const auto layer = Common("POLYLINE", three_d ? "AcDb3dPolyline" : "AcDb2dPolyline");
    out_.Int(66, 1);
    const Real elevation = three_d ? Real{0, 1} : Z();
    Point(10, Whole(0), Whole(0), elevation);
    if (!three_d) Thickness();
    out_.Int(70, three_d ? 8 : (random_.Percent(30) ? 1 : 0));
    if (!three_d) Extrusion();
    ExtendedData();
    for (auto n = random_.Between(3, 40); n > 0; --n) {
      out_.Text(0, "VERTEX");
      out_.Hex(5, handle_++);
      out_.Text(100, "AcDbEntity");
      out_.Text(8, layer);
      out_.Text(100, "AcDbVertex");
      out_.Text(100, three_d ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
      Point(10, Coordinate(0, kMaxX), Coordinate(0, kMaxY), three_d ? Z() : elevation);
      out_.Int(70, three_d ? 32 : 0);
    }
    out_.Text(0, "SEQEND");
    out_.Hex(5, handle_++);
    out_.Text(100, "AcDbEntity");
    out_.Text(8, layer);
  }

  void LwPolyline() {
    Common("LWPOLYLINE", "AcDbPolyline");
    const auto vertices = random_.Between(2, 60);
    out_.Int(90, vertices);
    out_.Int(70, random_.Percent(30) ? 1 : 0);
    out_.Number(43, Whole(0));
    out_.Number(38, Z());
    Thickness();
    for (auto n = vertices; n > 0; --n) {
      out_.Number(10, Coordinate(0, kMaxX));
      out_.Number(20, Coordinate(0, kMaxY));
      if (random_.Percent(5)) out_.Number(42, Coordinate(-1, 1));
    }
    Extrusion();
    ExtendedData();
  }

  void Label() {
    Common("TEXT", "AcDbText");
    Thickness();
    RandomPoint(10);
    out_.Number(40, Coordinate(100, 1'000));
    const auto word = random_.Pick(kWords);
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%.*s %u", static_cast<int>(word.size()),
                                word.data(), static_cast<unsigned>(random_.Below(100'000)));
    out_.Text(1, std::string_view(text, static_cast<std::size_t>(n)));
    if (random_.Percent(30)) out_.Number(50, Coordinate(0, 360));
    out_.Text(7, "Standard");
    Extrusion();
    out_.Text(100, "AcDbText");
    ExtendedData();
  }

  void Insert() {
    Common("INSERT", "AcDbBlockReference");
    out_.Text(2, random_.Pick(kBlocks));
    RandomPoint(10);
    if (random_.Percent(50)) {
      const Real scale = Coordinate(1, 10);
      out_.Number(41, scale);
      out_.Number(42, scale);
      out_.Number(43, scale);
    }
    out_.Number(50, Coordinate(0, 360));
    Extrusion();
    ExtendedData();
  }

  DxfWriter& out_;
  Random random_;
  std::uint64_t handle_ = kFirstEntityHandle;
};

// --- command line

// "1000", "64K", "64M", "1G", "2T" (powers of 1024; "KB", "KiB", "mb" and the like are accepted
// too).
std::optional<std::uint64_t> ParseSize(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  std::string_view suffix = text.substr(i);
  int shift = 0;
  if (!suffix.empty()) {
    switch (suffix[0] | 0x20) {
      case 'k':
        shift = 10;
        break;
      case 'm':
        shift = 20;
        break;
      case 'g':
        shift = 30;
        break;
      case 't':
        shift = 40;
        break;
      default:
        return std::nullopt;
    }
    suffix.remove_prefix(1);
    if (!suffix.empty() && (suffix[0] | 0x20) == 'i') suffix.remove_prefix(1);
    if (!suffix.empty() && (suffix[0] | 0x20) == 'b') suffix.remove_prefix(1);
    if (!suffix.empty()) return std::nullopt;
  }
  if (value > (UINT64_MAX >> shift)) return std::nullopt;
  return value << shift;
}

constexpr char kUsage[] =
    "usage: dxf_generator SIZE OUTPUT   (SIZE in bytes, or with K, M, G, T)\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const auto size = ParseSize(argv[1]);
  if (!size) {
    std::fprintf(stderr, "dxf_generator: not a size: %s\n%s", argv[1], kUsage);
    return 2;
  }
  try {
    File file(argv[2]);
    DxfWriter out(file);
    Drawing(out).Write(*size);
    file.Close();
    std::printf("bytes=%llu\nlines=%llu\nrewritten_values=%llu\ncollapsed_bytes=%llu\n",
                static_cast<unsigned long long>(out.bytes()),
                static_cast<unsigned long long>(out.lines()),
                static_cast<unsigned long long>(out.rewritten_values()),
                static_cast<unsigned long long>(out.collapsed_bytes()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dxf_generator: %s\n", e.what());
    return 1;
  }
  return 0;
}
