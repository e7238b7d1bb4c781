// What the micro-benchmarks share: a scratch working folder, record lines of the reports' shape,
// a full exchange register, and a platform without system calls that shows the core's own work
// apart from the cost of the operating system.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/cp1251.h"
#include "files/platform.h"
#include "sorting/main_state.h"

namespace ern::bench {

// Windows-1251 bytes of UTF-8 text.
inline std::string W(std::string_view utf8) {
  auto text = cp1251::FromUtf8(utf8);
  if (!text)
    throw std::runtime_error("not Windows-1251 text");
  return *text;
}

// A fresh temporary folder that is the working directory while it lives.
class TScratchFolder {
 public:
  TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ern-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  ~TScratchFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

 private:
  std::filesystem::path root_;
  std::filesystem::path previous_;
};

inline void WriteFile(const std::string& utf8_path, std::string_view bytes) {
  std::filesystem::path path(std::u8string(utf8_path.begin(), utf8_path.end()));
  if (path.has_parent_path())
    std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A record line of 80 to 120 bytes: the date in columns 1-10, the hundred in columns 23-27.
inline std::string RecordLine(std::mt19937& rng, std::string_view date, std::string_view hundred) {
  char head[64];
  const unsigned seconds = rng() % 86400;
  std::snprintf(head, sizeof head, " %02u:%02u:%02u   ", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  std::string line(date);
  line += head;
  line += hundred;
  line += ' ';
  line += hundred;
  line += std::to_string(10 + rng() % 90);
  line += "  84952883856   00:18:07  ";
  line += W("междугор.");
  line += "    81.53 ";
  const std::size_t want = 80 + rng() % 41;
  while (line.size() < want)
    line += static_cast<char>('a' + rng() % 26);
  return line;
}

// The bytes of a report: record lines of the given hundreds with CR LF, a header line of five
// in every hundred lines, up to about size bytes.
inline std::string ReportBytes(std::size_t size, const std::vector<std::string>& hundreds) {
  std::mt19937 rng(7);
  std::string out;
  std::size_t n = 0;
  while (out.size() < size) {
    if (n++ % 100 < 5) {
      out += W("Дата       Время      Сотня Абонент  Набранный номер  Длит.   Вид");
    } else {
      out += RecordLine(rng, "01.03.2024", hundreds[rng() % hundreds.size()]);
    }
    out += "\r\n";
  }
  return out;
}

// A full register: 101 exchanges with distinct five-digit hundreds; the larger capacities have a
// second hundred, the smaller ones "НЕТ" in quotes, as the discovery stores it.
inline TMainState FullRegister() {
  TMainState state;
  state.ExchangeCount = TMainState::kMaxExchanges;
  for (int i = 0; i < TMainState::kMaxExchanges; ++i) {
    TPasport& p = state.Exchanges[static_cast<std::size_t>(i)];
    p.Site = W("Пункт ") + std::to_string(i + 1);
    const bool large = i % 2 == 1;
    p.Cell = large ? "3" : "1";
    p.Number1 = std::to_string(30000 + 2 * i);
    p.Number2 = large ? std::to_string(30001 + 2 * i) : W("\"НЕТ\"");
  }
  return state;
}

// A platform that does no system call: files are strings in memory, writes only count. It
// stands for the operating system where a benchmark measures the core's own work.
class TMemoryPlatform final : public TPlatform {
 public:
  std::map<std::string, std::string> Files;  // path -> content, for reading
  std::uint64_t Written = 0;
  std::uint64_t Writes = 0;

  WinError Open(const std::string& path, TFileAccess, TFileCreation creation,
                Handle* out) override {
    auto it = Files.find(path);
    if (it == Files.end()) {
      if (creation == TFileCreation::OpenExisting)
        return winerr::kFileNotFound;
      it = Files.emplace(path, std::string()).first;
    }
    *out = ++last_handle_;
    open_[*out] = Open_{&it->second, 0};
    return winerr::kSuccess;
  }
  WinError Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) override {
    Open_& f = open_[h];
    const std::size_t left = f.content->size() - f.pos;
    const std::size_t n = left < size ? left : size;
    f.content->copy(buf, n, f.pos);
    f.pos += n;
    *got = static_cast<std::uint32_t>(n);
    return winerr::kSuccess;
  }
  WinError Write(Handle, const char*, std::uint32_t size) override {
    Written += size;
    ++Writes;
    return winerr::kSuccess;
  }
  WinError Size(Handle h, std::uint64_t* size) override {
    *size = open_[h].content->size();
    return winerr::kSuccess;
  }
  WinError Seek(Handle h, std::uint64_t position) override {
    open_[h].pos = static_cast<std::size_t>(position);
    return winerr::kSuccess;
  }
  WinError Truncate(Handle) override { return winerr::kSuccess; }
  WinError Kind(Handle, TFileKind* kind) override {
    *kind = TFileKind::Disk;
    return winerr::kSuccess;
  }
  WinError Flush(Handle) override { return winerr::kSuccess; }
  WinError Close(Handle h) override {
    open_.erase(h);
    return winerr::kSuccess;
  }
  WinError Move(const std::string&, const std::string&) override { return winerr::kSuccess; }
  WinError Remove(const std::string&) override { return winerr::kSuccess; }
  WinError Attributes(const std::string&, std::uint32_t*) override { return winerr::kFileNotFound; }
  WinError Identify(const std::string&, TFileFacts*) override { return winerr::kFileNotFound; }
  WinError CheckHeld(Handle, const std::string&) override { return winerr::kSuccess; }
  WinError MoveHeld(Handle, const std::string&, const std::string&) override {
    return winerr::kSuccess;
  }
  WinError MakeFolder(const std::string&) override { return winerr::kSuccess; }
  WinError FlushFolder(const std::string&) override { return winerr::kSuccess; }
  WinError FlushFiles(const std::vector<Handle>&, const std::vector<std::string>&) override {
    return winerr::kSuccess;
  }
  WinError FindFirst(const std::string&, FindHandle*, TFolderEntry*) override {
    return winerr::kFileNotFound;
  }
  WinError FindNext(FindHandle, TFolderEntry*) override { return winerr::kNoMoreFiles; }
  void FindEnd(FindHandle) override {}

 private:
  struct Open_ {
    std::string* content;
    std::size_t pos;
  };
  std::map<Handle, Open_> open_;
  Handle last_handle_ = 0;
};

}  // namespace ern::bench
