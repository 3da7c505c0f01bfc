// The save's helper threads: the output thread, and the record stage run on a thread of its own.
// Whatever the threads do, the output must be what one thread would have written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/collapse_table.h"
#include "conversion/errors.h"
#include "conversion/files/input_file.h"
#include "conversion/files/output.h"
#include "conversion/files/output_thread.h"
#include "conversion/shapes/collapse_report.h"
#include "conversion/shapes/record_saver.h"
#include "conversion/shapes/shape_options.h"
#include "conversion/shapes/stage_thread.h"
#include "conversion/text/line_reader.h"
#include "conversion/text/text_saver.h"

namespace vantrel {
namespace {

// Keeps what it is given, and fails once it holds more than |fail_after| bytes.
class FailingOutput final : public Output {
 public:
  explicit FailingOutput(std::size_t fail_after) : fail_after_(fail_after) {}
  void Write(const char* data, std::size_t size) override {
    if (bytes_.size() + size > fail_after_) throw EWriteError("out.dxf", 28);
    bytes_.append(data, size);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::size_t fail_after_;
  std::string bytes_;
};

TEST(OutputThreadTest, WritesEveryPieceInOrder) {
  // Pieces of every size, from a byte to several of the thread's blocks, copied or handed over.
  std::mt19937 random(3);
  std::string expected;
  MemoryOutput memory;
  {
    OutputThread thread(memory);
    for (int i = 0; i < 400; ++i) {
      const std::size_t size =
          i % 50 == 0 ? (std::size_t{3} << 20) + random() % 1000 : random() % 70000;
      std::string piece(size, static_cast<char>('a' + i % 26));
      if (i % 3 == 0) {
        // A block handed over whole, whose buffer the thread may keep.
        auto block = std::make_unique<char[]>(size + 10);
        std::memcpy(block.get(), piece.data(), size);
        thread.WriteBlock(block, size, size + 10);
        ASSERT_TRUE(block != nullptr);
        std::memset(block.get(), '!', size + 10);  // the buffer given back is the caller's
      } else {
        thread.Write(piece.data(), piece.size());
      }
      expected += piece;
    }
    thread.Finish();
  }
  EXPECT_EQ(memory.bytes().size(), expected.size());
  EXPECT_TRUE(memory.bytes() == expected);
}

TEST(OutputThreadTest, AFailedWriteReachesTheWriter) {
  FailingOutput failing(std::size_t{5} << 20);
  OutputThread thread(failing);
  const std::string block(std::size_t{1} << 20, 'x');
  // The failure shows in a later Write or, at the latest, in Finish.
  EXPECT_THROW(
      {
        for (int i = 0; i < 64; ++i) thread.Write(block.data(), block.size());
        thread.Finish();
      },
      EWriteError);
  EXPECT_LE(failing.bytes().size(), std::size_t{5} << 20);
}

TEST(OutputThreadTest, LeftUnfinishedItStops) {
  MemoryOutput memory;
  const std::string block(std::size_t{1} << 20, 'x');
  {
    OutputThread thread(memory);
    for (int i = 0; i < 16; ++i) thread.Write(block.data(), block.size());
  }
  EXPECT_LE(memory.bytes().size(), std::size_t{16} << 20);
}

// A drawing of many records, mirrored, tilted and plain, with the POLYLINE sequences, sections
// and long lines that the stage follows across records. About |size| bytes.
std::string ManyRecords(std::size_t size) {
  std::mt19937 random(11);
  std::ostringstream text;
  text << "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1015\r\n  0\r\nENDSEC\r\n"
       << "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
  const char* extrusions[] = {
      "", "210\r\n0\r\n220\r\n0\r\n230\r\n-1.0\r\n",
      "210\r\n0\r\n220\r\n-0.7071067811865476\r\n230\r\n0.7071067811865475\r\n"};
  int handle = 1;
  auto Hex = [](int number) {
    std::ostringstream hex;
    hex << std::hex << number;
    return hex.str();
  };
  while (static_cast<std::size_t>(text.tellp()) < size) {
    const char* extrusion = extrusions[random() % 3];
    const double x = static_cast<double>(random() % 100000) / 7;
    switch (random() % 7) {
      case 0:
        text << "  0\r\nARC\r\n  5\r\n"
             << Hex(handle++) << "\r\n  8\r\n0\r\n"
             << " 10\r\n"
             << x << "\r\n 20\r\n2.5\r\n 30\r\n4\r\n 40\r\n3\r\n"
             << extrusion << " 50\r\n10\r\n 51\r\n80\r\n";
        break;
      case 1:
        text << "  0\r\nLWPOLYLINE\r\n  5\r\n"
             << Hex(handle++) << "\r\n  8\r\n0\r\n 90\r\n4\r\n 70\r\n1\r\n 38\r\n2\r\n";
        for (int v = 0; v < 4; ++v) {
          text << " 10\r\n" << x + v << "\r\n 20\r\n" << v * v << "\r\n";
          if (v == 1) text << " 42\r\n0.5\r\n";
        }
        text << extrusion;
        break;
      case 2:
        text << "  0\r\nPOLYLINE\r\n  5\r\n"
             << Hex(handle++)
             << "\r\n  8\r\n0\r\n 66\r\n1\r\n 10\r\n0\r\n 20\r\n0\r\n 30\r\n1.5\r\n 70\r\n0\r\n"
             << extrusion;
        for (int v = 0; v < 3; ++v) {
          text << "  0\r\nVERTEX\r\n  5\r\n"
               << Hex(handle++) << "\r\n  8\r\n0\r\n 10\r\n"
               << x - v << "\r\n 20\r\n"
               << v << "\r\n";
        }
        text << "  0\r\nSEQEND\r\n  5\r\n" << Hex(handle++) << "\r\n";
        break;
      case 3:
        text << "  0\r\nLINE\r\n  5\r\n"
             << Hex(handle++) << "\r\n  8\r\n0\r\n"
             << " 10\r\n"
             << x << "\r\n 20\r\n1\r\n 30\r\n7\r\n 11\r\n2\r\n 21\r\n2\r\n 31\r\n0\r\n"
             << extrusion;
        break;
      case 5:
        text << "  0\r\nMTEXT\r\n  5\r\n"
             << Hex(handle++) << "\r\n  8\r\n0\r\n 10\r\n"
             << x << "\r\n 20\r\n1\r\n 40\r\n2.5\r\n  1\r\nwords\r\n"
             << extrusion;
        break;
      case 4:
        text << "  0\r\nTEXT\r\n  5\r\n"
             << Hex(handle++) << "\r\n  8\r\n0\r\n"
             << " 10\r\n"
             << x << "\r\n 20\r\n1\r\n 40\r\n2.5\r\n  1\r\nword " << x << "\r\n"
             << extrusion;
        break;
      default:
        // Now and then a value longer than the reader's buffer, which reaches the stage in
        // pieces.
        text << "  0\r\nCIRCLE\r\n  5\r\n"
             << Hex(handle++) << "\r\n  8\r\n"
             << (random() % 500 == 0 ? std::string(kReadBlockSize + 1000, 'L') : "0") << "\r\n"
             << " 10\r\n"
             << x << "\r\n 20\r\n1\r\n 40\r\n2\r\n"
             << extrusion;
        break;
    }
  }
  text << "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  return text.str();
}

std::string Describe(const CollapseReport& report) {
  std::ostringstream text;
  for (const ValueCounts& counts : report.groups)
    text << counts.rewritten << "/" << counts.changed << " ";
  for (const OffPlaneEntity& entity : report.entities) {
    text << entity.handle << (entity.kept ? " kept" : " not kept") << " "
         << report.TextOf(entity.became) << " " << report.TextOf(entity.reason) << "\n";
  }
  return text.str();
}

// Saves |text| to |output| with its noted records handed to the record stage: on a thread of its
// own, which writes the output itself unless |writing_thread|, or by the save itself. Returns the
// report's counts and the entities' outcomes.
std::string SaveStaged(const std::string& text, bool threaded, Output& output,
                       bool writing_thread = true) {
  std::unique_ptr<InputFile> file = InputFile::WithContents("in.dxf", text);
  const TextShape shape = MeasureText(*file, std::size_t{1} << 20);
  CollapseReport report;
  ShapeOptions options;
  options.keep_shapes = true;
  options.report = &report;
  BlockWriter out(output, text.size());
  StageThread stage(out, writing_thread ? &output : nullptr,
                    threaded ? StageThread::Threading::kIfSpare : StageThread::Threading::kNone);
  TextPairWriter writer(stage.stage_writer());
  static const std::map<std::int64_t, std::string> kNoPuts;
  RecordSaver saver(writer, kNoPuts, ReplacementFor, options);
  stage.Start(saver);
  if (threaded && std::thread::hardware_concurrency() > 1) {
    EXPECT_TRUE(stage.threaded());
  }
  SaveText(*file, shape.size, stage.writer(), kNoPuts, ReplacementFor, nullptr, &shape.noted,
           &stage);
  stage.Finish();
  out.Flush();
  return Describe(report);
}

TEST(StageThreadTest, SavesWhatOneThreadSaves) {
  // Large enough for the save to wait for the thread, with records across the batches, and in
  // the middle a mirrored one whose output alone outgrows what a batch takes.
  std::string text = ManyRecords(std::size_t{12} << 20);
  std::string large = "  0\r\nLWPOLYLINE\r\n  5\r\nBEEF\r\n  8\r\n0\r\n 90\r\n100000\r\n";
  for (int v = 0; v < 100000; ++v) large += " 10\r\n" + std::to_string(v) + ".5\r\n 20\r\n1\r\n";
  large += "210\r\n0\r\n220\r\n0\r\n230\r\n-1.0\r\n";
  text.insert(text.find("  0\r\n", text.size() / 2), large);
  MemoryOutput one, two, three;
  const std::string alone = SaveStaged(text, false, one);
  const std::string threaded = SaveStaged(text, true, two);
  EXPECT_EQ(SaveStaged(text, true, three, false), alone);
  EXPECT_TRUE(one.bytes() == three.bytes());
  ASSERT_GT(one.bytes().size(), text.size() / 2);
  // Thousands of entities off the plane went through the stage, some kept, some not.
  EXPECT_GT(std::count(alone.begin(), alone.end(), '\n'), 10000);
  EXPECT_NE(alone.find(" kept SPLINE"), std::string::npos);
  EXPECT_NE(alone.find(" not kept"), std::string::npos);
  EXPECT_NE(one.bytes().find(" 10\r\n-99999.5\r\n"), std::string::npos);
  EXPECT_TRUE(one.bytes() == two.bytes());
  EXPECT_EQ(alone, threaded);
}

// Saves |text| with every line handed to the record stage on its own, as read: no notes, no
// spans of lines, no thread.
std::string SaveLineByLine(const std::string& text) {
  MemoryOutput output;
  BlockWriter out(output, text.size());
  TextPairWriter writer(out);
  ShapeOptions options;
  options.keep_shapes = true;
  static const std::map<std::int64_t, std::string> kNoPuts;
  RecordSaver saver(writer, kNoPuts, ReplacementFor, options);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    saver.TakeLine(std::string_view(text).substr(at, end - at));
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  saver.Finish();
  out.Flush();
  return output.bytes();
}

TEST(StageThreadTest, SavesWhatTheStageSavesLineByLine) {
  // The save hands the stage runs of lines that end with CR LF in spans and finds the records'
  // starts itself; other lines, and lines too long for its buffer, go one by one.
  const std::string crlf = ManyRecords(std::size_t{3} << 20);
  std::string lf, mixed;
  for (std::size_t at = 0, line = 0; at < crlf.size(); ++line) {
    const std::size_t end = crlf.find("\r\n", at);
    lf.append(crlf, at, end - at).append("\n");
    mixed.append(crlf, at, end - at).append(line % 7 == 3 ? "\n" : "\r\n");
    at = end + 2;
  }
  const std::string* texts[] = {&crlf, &lf, &mixed};
  for (const std::string* text : texts) {
    SCOPED_TRACE(text == &crlf ? "CR LF" : text == &lf ? "LF" : "mixed");
    const std::string expected = SaveLineByLine(*text);
    for (bool threaded : {false, true}) {
      MemoryOutput output;
      SaveStaged(*text, threaded, output);
      EXPECT_TRUE(output.bytes() == expected) << (threaded ? "threaded" : "alone");
    }
  }
}

TEST(StageThreadTest, SavesTheShapeFixturesAsOneThread) {
  int drawings = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(VANTREL_TEST_DATA "/shapes/tilted")) {
    if (entry.path().extension() != ".dxf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.rfind("AutoCAD Binary DXF", 0) == 0) continue;
    SCOPED_TRACE(entry.path().filename().string());
    MemoryOutput one, two;
    const std::string alone = SaveStaged(text, false, one);
    const std::string threaded = SaveStaged(text, true, two);
    EXPECT_TRUE(one.bytes() == two.bytes());
    EXPECT_EQ(alone, threaded);
    ++drawings;
  }
  EXPECT_GT(drawings, 20);
}

TEST(StageThreadTest, AFailedWriteOnTheThreadReachesTheSave) {
  const std::string text = ManyRecords(std::size_t{12} << 20);
  FailingOutput failing(std::size_t{3} << 20);
  EXPECT_THROW(SaveStaged(text, true, failing), EWriteError);
}

}  // namespace
}  // namespace vantrel
