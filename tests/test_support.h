// Shared helpers for the tests: a scoped temporary folder with byte-exact file helpers, and a
// check of an exception's exact type and message.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>

namespace vantrel::testing {

// The program holds names as UTF-8 bytes on every platform; these two convert without going
// through the narrow code page that Windows would otherwise apply.
inline std::filesystem::path PathOf(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}
inline std::string NameOf(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

class TempDir {
 public:
  // A new folder only its owner may enter, under a random name.
  TempDir() {
    namespace fs = std::filesystem;
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path candidate = fs::temp_directory_path() / ("vantrel-test-" + std::to_string(random()));
      if (fs::create_directory(candidate)) {
        fs::permissions(candidate, fs::perms::owner_all);
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot make a temporary folder");
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return NameOf(path_ / PathOf(name)); }

  /// Returns the names of every entry in the folder, hidden ones included.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.insert(NameOf(entry.path().filename()));
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& file_name, const std::string& bytes) {
  std::ofstream out(PathOf(file_name), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file_name);
}

inline std::string ReadBytes(const std::string& file_name) {
  std::ifstream in(PathOf(file_name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file_name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Opens |dir| to every user and puts in it "secret.dxf", which nobody but root may read, and
/// "locked", a folder in which nobody but root may create a file.
inline void MakeUnreadableFileAndUnwritableFolder(const TempDir& dir) {
  namespace fs = std::filesystem;
  fs::permissions(dir.path(), fs::perms::all);
  WriteBytes(dir / "secret.dxf", "0\r\n");
  fs::permissions(dir / "secret.dxf", fs::perms::none);
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
}

/// |count| copies of |line|, each followed by CR LF.
inline std::string Lines(int count, const std::string& line = "0") {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\r\n";
  return text;
}

/// The folder of the project's test data.
inline std::string DataFile(const std::string& name) {
  return std::string(VANTREL_TEST_DATA) + "/" + name;
}

}  // namespace vantrel::testing

/// Checks that |statement| throws exactly |type| with the message |message|.
#define EXPECT_THROW_MSG(statement, type, message)                                      \
  do {                                                                                  \
    try {                                                                               \
      statement;                                                                        \
      ADD_FAILURE() << "Expected " #statement " to throw " #type;                       \
    } catch (const type& failure) {                                                     \
      EXPECT_EQ(typeid(failure), typeid(type)) << "thrown: " << typeid(failure).name(); \
      EXPECT_EQ(std::string(failure.what()), std::string(message));                     \
    }                                                                                   \
  } while (false)
