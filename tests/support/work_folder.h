// A fresh temporary working directory per test: the system works relative to the working
// directory, so each test runs inside its own folder and leaves nothing behind.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ern::test {

class TWorkFolder {
 public:
  TWorkFolder();   // creates the folder and makes it the working directory
  ~TWorkFolder();  // returns to the previous working directory and removes the folder
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::filesystem::path previous_;
};

// Paths below take UTF-8 on-disk names with "/" (as the test writes them), relative to the
// working directory; folders on the way are created.
void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
void MakeFolders(const std::string& path);
// The names of a folder's entries (UTF-8), sorted, without "." and "..".
std::vector<std::string> Entries(const std::string& path);

// Windows-1251 bytes of a UTF-8 text known to be writable in Windows-1251.
std::string W(std::string_view utf8);
// UTF-8 text of Windows-1251 bytes.
std::string U(std::string_view cp1251);

}  // namespace ern::test
