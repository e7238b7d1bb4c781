/*
 * Gives each test a temporary working folder and the file helpers to fill and inspect it.
 * TWorkFolder changes the working directory of the whole process, so the relative paths given to
 * the helpers resolve inside its folder while it lives. Paths pass through Native on the way in
 * and names through Utf8 on the way out, while file contents stay raw bytes that W and U convert.
 * WriteBytes, ReadBytes, W and U report failure by an exception.
 */
#include "tests/support/work_folder.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "files/cp1251.h"

namespace ern::test {

namespace fs = std::filesystem;

namespace {

// The paths of the tests are UTF-8. On Windows a narrow std::string path means the ANSI code
// page, so every path goes through char8_t, which means UTF-8 everywhere.
fs::path Native(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

fs::path MakeTempFolder() {
#ifdef _WIN32
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / ("ern-test-" + std::to_string(random()));
    // False means that the name is already taken, so another random number is tried.
    if (fs::create_directory(candidate))
      return candidate;
  }
  throw std::runtime_error("cannot create a temporary folder");
#else
  std::string pattern = (fs::temp_directory_path() / "ern-test-XXXXXX").string();
  // Overwrites the X's in pattern itself, so that pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  return pattern;
#endif
}

}  // namespace

TWorkFolder::TWorkFolder() : root_(MakeTempFolder()), previous_(fs::current_path()) {
  fs::current_path(root_);
}

TWorkFolder::~TWorkFolder() {
  std::error_code ec;
  // Leaves the folder first, since Windows does not remove a process's working directory. The
  // error_code overloads keep failures from throwing out of the destructor.
  fs::current_path(previous_, ec);
  // Tests make files read-only; give write permission back so that removal succeeds.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // An entry that refuses the change does not stop the walk: increment sets ec anew before the
    // loop tests it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  const fs::path p = Native(path);
  // A bare name such as "a.rpt" has no parent to create.
  if (p.has_parent_path())
    fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // Looks at a link itself, so a dangling link counts as existing; a failed query counts as
  // absent.
  return fs::exists(fs::symlink_status(Native(path), ec));
}

void MakeFolders(const std::string& path) {
  fs::create_directories(Native(path));
}

std::vector<std::string> Entries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Native(path)))
    names.push_back(Utf8(e.path().filename()));
  // Directory iteration has no specified order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string W(std::string_view utf8) {
  auto bytes = cp1251::FromUtf8(utf8);
  if (!bytes)
    throw std::runtime_error("not Windows-1251: " + std::string(utf8));
  return *bytes;
}

std::string U(std::string_view cp1251_text) {
  auto text = cp1251::ToUtf8(cp1251_text);
  if (!text)
    throw std::runtime_error("not Windows-1251 bytes");
  return *text;
}

}  // namespace ern::test
