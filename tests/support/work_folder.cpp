#include "tests/support/work_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "files/cp1251.h"

namespace ern::test {

namespace fs = std::filesystem;

WorkFolder::WorkFolder() : previous_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "ern-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  fs::current_path(root_);
}

WorkFolder::~WorkFolder() {
  std::error_code ec;
  fs::current_path(previous_, ec);
  // Tests make files read-only; give write permission back so that removal succeeds.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

void MakeFolders(const std::string& path) { fs::create_directories(path); }

std::vector<std::string> Entries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string W(std::string_view utf8) {
  auto bytes = cp1251::FromUtf8(utf8);
  if (!bytes) throw std::runtime_error("not Windows-1251: " + std::string(utf8));
  return *bytes;
}

std::string U(std::string_view cp1251_text) {
  auto text = cp1251::ToUtf8(cp1251_text);
  if (!text) throw std::runtime_error("not Windows-1251 bytes");
  return *text;
}

}  // namespace ern::test
