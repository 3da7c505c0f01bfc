// Loads arbitrary bytes into a line list, edits it and saves it, holding every step against the
// plain splitter and joiner: the lines are the plain splitter's lines and never hold CR, LF or
// a zero byte; the saved file is the plain join (its size the line lengths plus 2 per line);
// a saved file loads and saves back byte for byte; positions outside the list fail with the
// index error and change nothing. Loading and saving go through memory, or for a few inputs
// through files (Route).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/binary/binary_dxf.h"
#include "conversion/errors.h"
#include "conversion/line_list.h"
#include "fuzz/plain.h"

namespace vantrel::fuzz {
namespace {

using Lines = std::vector<std::string>;

void CheckLines(const LineList& list, const Lines& expected, const char* stage) {
  VANTREL_FUZZ_CHECK(list.Count() == static_cast<std::int64_t>(expected.size()),
                     std::string(stage) + ": count " + std::to_string(list.Count()) +
                         ", plain splitter " + std::to_string(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    auto index = static_cast<std::int64_t>(i);
    std::string line = list.Get(index);
    VANTREL_FUZZ_CHECK(line == expected[i], std::string(stage) + ": line " + std::to_string(i) +
                                                " is " + Escaped(line) + ", expected " +
                                                Escaped(expected[i]));
    VANTREL_FUZZ_CHECK(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                       std::string(stage) + ": line " + std::to_string(i) + " holds CR, LF or NUL");
  }
}

template <typename Access>
void CheckIndexError(Access access, std::int64_t index, const char* what) {
  std::string expected = "List index out of bounds (" + std::to_string(index) + ")";
  try {
    access();
  } catch (const EStringListError& e) {
    VANTREL_FUZZ_CHECK(
        e.Message() == expected,
        std::string(what) + " failed with \"" + e.Message() + "\", expected \"" + expected + "\"");
    return;
  }
  Fail(std::string(what) + " at " + std::to_string(index) + " did not fail");
}

void CheckSaved(const std::string& saved, const Lines& lines, const char* stage) {
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  VANTREL_FUZZ_CHECK(saved.size() == size,
                     std::string(stage) + ": saved " + std::to_string(saved.size()) +
                         " bytes, lines and CR LFs make " + std::to_string(size));
  VANTREL_FUZZ_CHECK(saved == JoinLines(lines), std::string(stage) + ": saved " + Escaped(saved) +
                                                    ", plain join " + Escaped(JoinLines(lines)));
}

// Saves |list|, which must hold |lines|, then loads the saved bytes again and saves that: both
// saves must be the plain join of the lines. Returns the bytes saved.
std::string CheckRoundTrip(const Route& route, const LineList& list, const Lines& lines) {
  std::string saved = route.Save(list, "saved.dxf");
  CheckSaved(saved, lines, "saved");
  LineList reloaded;
  if (route.files()) {
    reloaded.LoadFromFile(Scratch().File("saved.dxf"));
  } else {
    reloaded.LoadFromText(saved);
  }
  CheckLines(reloaded, lines, "reloaded");
  std::string resaved = route.Save(reloaded, "resaved.dxf");
  VANTREL_FUZZ_CHECK(resaved == saved, "a saved file did not save back byte for byte");
  return saved;
}

// Gets and puts at positions from -1 to Count, driven by the input's last bytes, against a
// plain vector of the lines. Puts go in any order and may hit a line twice; a sweep puts the
// same text on every few lines from a position on, as a collapse does.
void EditAtRandom(LineList& list, Lines& model, FuzzedDataProvider& steer) {
  const auto count = static_cast<std::int64_t>(model.size());
  auto put = [&](std::int64_t index, const std::string& text) {
    if (index >= 0 && index < count) {
      list.Put(index, text);
      model[static_cast<std::size_t>(index)] = text;
    } else {
      CheckIndexError([&] { list.Put(index, text); }, index, "Put");
      VANTREL_FUZZ_CHECK(list.Count() == count, "a failed Put changed the count");
    }
  };
  int steps = steer.ConsumeIntegralInRange(1, 24);
  for (int step = 0; step < steps && steer.remaining_bytes() > 0; ++step) {
    auto index = steer.ConsumeIntegralInRange<std::int64_t>(-1, count);
    switch (steer.ConsumeIntegralInRange(0, 5)) {
      case 0:
        put(index, "0.0");
        break;
      case 1:
        put(index, "1.0");
        break;
      case 2:
        put(index, "");
        break;
      case 3:  // another line's text, any length
        put(index, count > 0 ? model[steer.ConsumeIntegralInRange<std::size_t>(0, model.size() - 1)]
                             : "x");
        break;
      case 4: {
        auto stride = steer.ConsumeIntegralInRange<std::int64_t>(1, 8);
        std::string text = steer.ConsumeBool() ? "0.0" : "1.0";
        for (std::int64_t at = index; at < count; at += stride) put(at, text);
        break;
      }
      default:
        if (index >= 0 && index < count) {
          VANTREL_FUZZ_CHECK(list.Get(index) == model[static_cast<std::size_t>(index)],
                             "Get after edits differs at line " + std::to_string(index));
        } else {
          CheckIndexError([&] { list.Get(index); }, index, "Get");
        }
    }
  }
}

}  // namespace
}  // namespace vantrel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantrel;
  using namespace vantrel::fuzz;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Binary drawings are the binary walker's target; this one holds texts against the plain
  // splitter.
  if (StartsWithBinaryDxfSentinel(text)) return 0;
  const Lines expected = SplitLines(text);

  const Route route(text);
  LineList list;
  route.Load(list, "in.dxf", text);
  CheckLines(list, expected, "loaded");
  CheckIndexError([&] { list.Get(list.Count()); }, list.Count(), "Get");
  CheckIndexError([&] { list.Get(-1); }, -1, "Get");

  std::string saved = CheckRoundTrip(route, list, expected);
  if (SavesBackUnchanged(text)) {
    VANTREL_FUZZ_CHECK(saved == text,
                       "a file with CR LF line ends throughout did not save back byte for byte");
  }

  // Then edits steered by the input's last bytes, and the edited list saved.
  Lines model = expected;
  FuzzedDataProvider steer(data, size);
  EditAtRandom(list, model, steer);
  CheckLines(list, model, "edited");
  CheckRoundTrip(route, list, model);
  return 0;
}
