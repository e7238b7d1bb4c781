#include "tests/reliability/power_cut_platform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <system_error>

#include "files/cp1251.h"

namespace ern::test {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSector = 512;

fs::path Native(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string JoinKey(const std::string& key, const std::string& name) {
  return key.empty() ? name : key + "/" + name;
}

// The system's own path of an entry (Windows-1251, "\" between names) relative to the working
// directory; false where Windows-1251 cannot write the name, which the system then never uses.
bool SystemPath(const std::string& key_name, std::string* path) {
  const auto text = cp1251::FromUtf8(key_name);
  if (!text)
    return false;
  *path = *text;
  std::replace(path->begin(), path->end(), '/', '\\');
  return true;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c == '\\' || c == '/') {
      if (!part.empty())
        parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty())
    parts.push_back(std::move(part));
  return parts;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("power cut: cannot read " + Utf8(path));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rewrites a file in place (the same file, not a new one of that name).
void Rewrite(const fs::path& path, const std::string& bytes) {
  {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out)
      throw std::runtime_error("power cut: cannot rewrite " + Utf8(path));
  }
  fs::resize_file(path, bytes.size());
}

bool Coin(std::mt19937* random) {
  return std::uniform_int_distribution<int>(0, 1)(*random) == 1;
}

// Each sector written since the last flush comes back old or new, and the size old or new; a
// sector's bytes beyond the end of the version it comes from read as zeros.
std::string Tear(const std::string& old_bytes, const std::string& new_bytes, std::mt19937* random) {
  const std::size_t size = Coin(random) ? new_bytes.size() : old_bytes.size();
  std::string torn(size, '\0');
  for (std::size_t start = 0; start < size; start += kSector) {
    const std::string& from = Coin(random) ? new_bytes : old_bytes;
    for (std::size_t i = start; i < std::min(size, start + kSector); ++i)
      torn[i] = i < from.size() ? from[i] : '\0';
  }
  return torn;
}

}  // namespace

std::string TPowerCutVariant::Label() const {
  static constexpr const char* kNames[] = {"names lost", "names kept", "half moves",
                                           "names out of order", "names mixed"};
  static constexpr const char* kData[] = {"data dropped", "data kept", "data torn", "data mixed"};
  std::string label =
      std::string(kNames[static_cast<int>(Entries)]) + ", " + kData[static_cast<int>(Bytes)];
  if (Entries == Names::Random || Bytes == Data::Random || Bytes == Data::Torn)
    label += ", seed " + std::to_string(Seed);
  return label;
}

std::vector<TPowerCutVariant> PowerCutVariants(int mixtures) {
  using Names = TPowerCutVariant::Names;
  using Data = TPowerCutVariant::Data;
  std::vector<TPowerCutVariant> variants = {
      {Names::Lost, Data::Dropped, 1},  // everything that was not flushed is lost
      {Names::Kept, Data::Kept, 1},     // everything reached the disk
      {Names::Kept, Data::Dropped, 1},    {Names::Lost, Data::Kept, 1},
      {Names::Kept, Data::Torn, 1},       {Names::HalfMove, Data::Kept, 1},
      {Names::OutOfOrder, Data::Kept, 1},
  };
  for (int i = 0; i < mixtures; ++i)
    variants.push_back({Names::Random, Data::Random, static_cast<std::uint32_t>(1000 + i)});
  return variants;
}

TPowerCutPlatform::TPowerCutPlatform(TPlatform& inner) : TFaultPlatform(inner) {
  root_ = Utf8(fs::current_path());
  static int instances = 0;
  do {
    stash_ = root_ + ".stash-" + std::to_string(++instances);
  } while (!fs::create_directory(Native(stash_)));
  Scan("");
}

TPowerCutPlatform::~TPowerCutPlatform() {
  std::error_code ec;
  fs::remove_all(Native(stash_), ec);
}

void TPowerCutPlatform::Scan(const std::string& key) {
  Folder& folder = folders_[key];
  for (const auto& entry : fs::directory_iterator(Native(root_ + "/" + key))) {
    const std::string name = Utf8(entry.path().filename());
    if (entry.is_directory()) {
      folder.Base[name] = Entry{true, -1};
      Scan(JoinKey(key, name));
    } else if (entry.is_regular_file()) {
      folder.Base[name] = Entry{false, FileOf(key, name, false)};
    }
  }
  folder.Now = folder.Base;
}

int TPowerCutPlatform::FileOf(const std::string& key, const std::string& name, bool lock) {
  File file;
  if (lock) {
    file.Lock = true;
    files_.push_back(std::move(file));
    return static_cast<int>(files_.size()) - 1;
  }
  std::string path;
  TFileFacts facts;
  if (!SystemPath(JoinKey(key, name), &path) || Inner().Identify(path, &facts) != 0)
    throw std::runtime_error("power cut: cannot identify " + JoinKey(key, name));
  file.Identity = facts.Identity;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i].Lock && files_[i].Identity == file.Identity)
      return static_cast<int>(i);
  }
  // A second name outside the working directory keeps the file itself reachable, whatever
  // happens to its names there.
  file.Stash = stash_ + "/" + std::to_string(files_.size());
  fs::create_hard_link(Native(root_ + "/" + JoinKey(key, name)), Native(file.Stash));
  file.Durable = ReadStash(file);
  files_.push_back(std::move(file));
  return static_cast<int>(files_.size()) - 1;
}

std::string TPowerCutPlatform::ReadStash(const File& file) const {
  return file.Lock ? std::string() : ReadAll(Native(file.Stash));
}

bool TPowerCutPlatform::KeyOfFolder(const std::string& path, std::string* key) const {
  std::string at;
  for (const std::string& part : Components(path)) {
    const auto folder = folders_.find(at);
    if (folder == folders_.end())
      return false;
    bool found = false;
    for (const auto& [name, entry] : folder->second.Now) {
      const auto text = cp1251::FromUtf8(name);
      if (entry.Folder && text && cp1251::EqualNoCase(*text, part)) {
        at = JoinKey(at, name);
        found = true;
        break;
      }
    }
    if (!found)
      return false;
  }
  *key = at;
  return folders_.count(at) != 0;
}

bool TPowerCutPlatform::KeyOfParent(const std::string& path, std::string* key) const {
  const std::size_t cut = path.find_last_of("\\/");
  return KeyOfFolder(cut == std::string::npos ? std::string() : path.substr(0, cut), key);
}

void TPowerCutPlatform::Rescan(const std::string& key, bool lock,
                               std::vector<std::pair<std::string, Entry>>* added,
                               std::vector<std::pair<std::string, Entry>>* removed) {
  std::set<std::string> on_disk;
  for (const auto& entry : fs::directory_iterator(Native(root_ + "/" + key))) {
    const std::string name = Utf8(entry.path().filename());
    on_disk.insert(name);
    if (folders_.at(key).Now.count(name) != 0)
      continue;
    Entry made;
    if (entry.is_directory()) {
      made.Folder = true;
      folders_[JoinKey(key, name)] = Folder{};
    } else {
      made.File = FileOf(key, name, lock);
    }
    folders_.at(key).Now[name] = made;
    added->emplace_back(name, made);
  }
  Entries& now = folders_.at(key).Now;
  for (auto it = now.begin(); it != now.end();) {
    if (on_disk.count(it->first) == 0) {
      removed->emplace_back(it->first, it->second);
      it = now.erase(it);
    } else {
      ++it;
    }
  }
}

void TPowerCutPlatform::RecordChanges(const std::string& key, bool lock) {
  std::vector<std::pair<std::string, Entry>> added;
  std::vector<std::pair<std::string, Entry>> removed;
  Rescan(key, lock, &added, &removed);
  std::vector<Change>& log = folders_.at(key).Log;
  for (const auto& [name, entry] : removed)
    log.push_back(Change{Change::Kind::Remove, name, {}, entry});
  for (const auto& [name, entry] : added)
    log.push_back(Change{Change::Kind::Create, name, {}, entry});
}

WinError TPowerCutPlatform::Enter(Op op) {
  const WinError fault = Count(op);  // the cut's callback runs in here
  call_log_.push_back(op);
  return cut_ ? kCutCode : fault;
}

void TPowerCutPlatform::CutAt(std::uint64_t n) {
  CallAt(n, [this](Op, std::uint64_t) { cut_ = true; });
}

void TPowerCutPlatform::CutNow() {
  cut_ = true;
}

void TPowerCutPlatform::Freeze() {
  CutNow();
  if (frozen_)
    return;
  for (File& file : files_)
    file.Current = ReadStash(file);
  frozen_ = true;
}

// Which changes of each folder survive: a prefix of its log, at least what its last flush made
// durable. A move between two folders is one change in both: kept in both or undone in both,
// or, where half moves are allowed, its new name kept without its old name's removal (never the
// other way round: that would lose the file from both folders).
std::map<std::string, std::vector<bool>> TPowerCutPlatform::ChooseKept(
    const TPowerCutVariant& variant, std::mt19937* random) const {
  using Names = TPowerCutVariant::Names;
  const bool half_moves =
      variant.Entries == Names::HalfMove || (variant.Entries == Names::Random && Coin(random));
  // What the flushes made durable: each folder's changes up to its last flush, and the other side
  // of a move one side of which is durable (a journaling file system commits a move whole).
  std::map<std::string, std::vector<bool>> kept;
  for (const auto& [key, folder] : folders_) {
    std::vector<bool>& keep = kept[key];
    keep.assign(folder.Log.size(), false);
    std::fill(keep.begin(), keep.begin() + static_cast<std::ptrdiff_t>(folder.Flushed), true);
  }
  // Where half moves are the variant's, a durable new name does not keep the old name's removal
  // (a move by a link and a removal: the link may be durable alone).
  for (const MoveRecord& move : moves_) {
    const bool from = kept[move.From][move.FromAt];
    const bool to = kept[move.To][move.ToAt];
    if (from)
      kept[move.To][move.ToAt] = true;
    if (to && !half_moves)
      kept[move.From][move.FromAt] = true;
  }
  const std::map<std::string, std::vector<bool>> least = kept;
  // Beyond that, the variant's choice; changes of one folder need not survive in order.
  for (const auto& [key, folder] : folders_) {
    std::vector<bool>& keep = kept[key];
    bool every_second = false;
    for (std::size_t i = 0; i < keep.size(); ++i) {
      if (least.at(key)[i])
        continue;
      switch (variant.Entries) {
        case Names::Lost:
          break;
        case Names::Kept:
        case Names::HalfMove:
          keep[i] = true;
          break;
        case Names::OutOfOrder:
          keep[i] = every_second;
          every_second = !every_second;
          break;
        case Names::Random:
          keep[i] = Coin(random);
          break;
      }
    }
  }
  if (variant.Entries == Names::HalfMove) {
    for (const MoveRecord& move : moves_) {
      if (!least.at(move.From)[move.FromAt])
        kept[move.From][move.FromAt] = false;
    }
  }
  // A move kept on one side only is undone on the other (a forced side never is: its other side
  // was forced with it), but for the new name kept without the old name's removal where half
  // moves are the variant's.
  for (const MoveRecord& move : moves_) {
    const bool from = kept[move.From][move.FromAt];
    const bool to = kept[move.To][move.ToAt];
    if (from && !to)
      kept[move.From][move.FromAt] = false;
    else if (to && !from && !half_moves)
      kept[move.To][move.ToAt] = false;
  }
  for (const auto& [key, keep] : kept) {
    for (std::size_t i = 0; i < keep.size(); ++i) {
      if (least.at(key)[i] && !keep[i])
        throw std::logic_error("power cut: a durable change undone in " + key);
    }
  }
  return kept;
}

std::string TPowerCutPlatform::BytesOf(const File& file, TPowerCutVariant::Data data,
                                       std::mt19937* random) const {
  using Data = TPowerCutVariant::Data;
  if (file.Lock || file.Durable == file.Current)
    return file.Current;
  if (data == Data::Random)
    data = static_cast<Data>(std::uniform_int_distribution<int>(0, 2)(*random));
  switch (data) {
    case Data::Dropped:
      return file.Durable;
    case Data::Torn:
      return Tear(file.Durable, file.Current, random);
    default:
      return file.Current;
  }
}

TDiskImage TPowerCutPlatform::Image(const TPowerCutVariant& variant) {
  Freeze();
  std::mt19937 random(variant.Seed);
  const std::map<std::string, std::vector<bool>> kept = ChooseKept(variant, &random);
  std::map<std::string, Entries> entries;
  for (const auto& [key, folder] : folders_) {
    Entries now = folder.Base;
    for (std::size_t i = 0; i < folder.Log.size(); ++i) {
      if (!kept.at(key)[i])
        continue;
      const Change& change = folder.Log[i];
      switch (change.What) {
        case Change::Kind::Create:
        case Change::Kind::MoveIn:
          now[change.Name] = change.Target;
          break;
        case Change::Kind::Remove:
        case Change::Kind::MoveOut:
          now.erase(change.Name);
          break;
        case Change::Kind::Rename:
          now.erase(change.Name);
          now[change.NewName] = change.Target;
          break;
      }
    }
    entries[key] = std::move(now);
  }
  // What the working directory reaches: a folder whose own name was lost is gone with all it held.
  TDiskImage image;
  std::set<int> reached;
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string key = pending.back();
    pending.pop_back();
    const Entries& held = entries[key];
    image.Folders[key] = held;
    for (const auto& [name, entry] : held) {
      if (entry.Folder)
        pending.push_back(JoinKey(key, name));
      else
        reached.insert(entry.File);
    }
  }
  for (const int file : reached)
    image.Bytes[file] = BytesOf(files_[static_cast<std::size_t>(file)], variant.Bytes, &random);
  return image;
}

bool TPowerCutPlatform::NamesFile(const std::string& key_name, const Entry& entry) {
  const File& file = files_[static_cast<std::size_t>(entry.File)];
  if (file.Lock)
    return true;  // any file will do for the lock
  std::string path;
  TFileFacts facts;
  return SystemPath(key_name, &path) && Inner().Identify(path, &facts) == 0 &&
         facts.Identity == file.Identity;
}

void TPowerCutPlatform::Lay(const TDiskImage& image) {
  // Parents come before their folders in the map's order.
  for (const auto& [key, entries] : image.Folders) {
    const fs::path folder = Native(root_ + "/" + key);
    fs::create_directories(folder);
    std::vector<fs::directory_entry> on_disk(fs::directory_iterator(folder), {});
    for (const fs::directory_entry& entry : on_disk) {
      const std::string name = Utf8(entry.path().filename());
      const auto wanted = entries.find(name);
      if (entry.is_directory()) {
        if (wanted == entries.end() || !wanted->second.Folder)
          fs::remove_all(entry.path());
      } else if (wanted == entries.end() || wanted->second.Folder ||
                 !NamesFile(JoinKey(key, name), wanted->second)) {
        fs::remove(entry.path());
      }
    }
    for (const auto& [name, entry] : entries) {
      const fs::path path = Native(root_ + "/" + JoinKey(key, name));
      if (fs::exists(fs::symlink_status(path)))
        continue;
      const File* file = entry.Folder ? nullptr : &files_[static_cast<std::size_t>(entry.File)];
      if (file == nullptr) {
        fs::create_directory(path);
      } else if (file->Lock) {
        std::ofstream{path, std::ios::binary};
      } else {
        fs::create_hard_link(Native(file->Stash), path);
      }
    }
  }
  for (const auto& [index, bytes] : image.Bytes) {
    const File& file = files_[static_cast<std::size_t>(index)];
    if (!file.Lock && ReadStash(file) != bytes)
      Rewrite(Native(file.Stash), bytes);
  }
}

WinError TPowerCutPlatform::Open(const std::string& path, TFileAccess access,
                                 TFileCreation creation, Handle* out) {
  if (const WinError e = Enter(Op::Open))
    return e;
  if (const WinError e = Inner().Open(path, access, creation, out))
    return e;
  std::string key;
  if (creation == TFileCreation::OpenAlways && KeyOfParent(path, &key))
    RecordChanges(key, false);
  if (TFileFacts facts; Inner().Identify(path, &facts) == 0) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (!files_[i].Lock && files_[i].Identity == facts.Identity)
        handles_[*out] = static_cast<int>(i);
    }
  }
  return winerr::kSuccess;
}

WinError TPowerCutPlatform::Read(Handle h, char* buf, std::uint32_t size, std::uint32_t* got) {
  if (const WinError e = Enter(Op::Read)) {
    *got = 0;
    return e;
  }
  return Inner().Read(h, buf, size, got);
}

WinError TPowerCutPlatform::Write(Handle h, const char* buf, std::uint32_t size) {
  if (const WinError e = Enter(Op::Write))
    return e;
  return Inner().Write(h, buf, size);
}

WinError TPowerCutPlatform::Size(Handle h, std::uint64_t* size) {
  if (const WinError e = Enter(Op::Size))
    return e;
  return Inner().Size(h, size);
}

WinError TPowerCutPlatform::Seek(Handle h, std::uint64_t position) {
  if (const WinError e = Enter(Op::Seek))
    return e;
  return Inner().Seek(h, position);
}

WinError TPowerCutPlatform::Truncate(Handle h) {
  if (const WinError e = Enter(Op::Truncate))
    return e;
  return Inner().Truncate(h);
}

WinError TPowerCutPlatform::Kind(Handle h, TFileKind* kind) {
  if (const WinError e = Enter(Op::Kind))
    return e;
  return Inner().Kind(h, kind);
}

WinError TPowerCutPlatform::Flush(Handle h) {
  if (const WinError e = Enter(Op::Flush))
    return e;
  if (const WinError e = Inner().Flush(h))
    return e;
  if (const auto file = handles_.find(h); file != handles_.end()) {
    File& flushed = files_[static_cast<std::size_t>(file->second)];
    flushed.Durable = ReadStash(flushed);
  }
  return winerr::kSuccess;
}

WinError TPowerCutPlatform::Close(Handle h) {
  const WinError e = Enter(Op::Close);
  const WinError closed = Inner().Close(h);  // released either way
  handles_.erase(h);
  return e != 0 ? e : closed;
}

WinError TPowerCutPlatform::Move(const std::string& from, const std::string& to) {
  if (const WinError e = Enter(Op::Move))
    return e;
  if (const WinError e = Inner().Move(from, to))
    return e;
  RecordMove(from, to);
  return winerr::kSuccess;
}

WinError TPowerCutPlatform::MoveHeld(Handle h, const std::string& from, const std::string& to) {
  if (const WinError e = Enter(Op::MoveHeld))
    return e;
  const WinError e = Inner().MoveHeld(h, from, to);
  // A file moved back (another one had taken the name) leaves the folders as they were.
  if (e == winerr::kSuccess)
    RecordMove(from, to);
  return e;
}

WinError TPowerCutPlatform::CheckHeld(Handle h, const std::string& path) {
  if (const WinError e = Enter(Op::CheckHeld))
    return e;
  return Inner().CheckHeld(h, path);
}

void TPowerCutPlatform::RecordMove(const std::string& from, const std::string& to) {
  std::string from_key;
  std::string to_key;
  const bool from_known = KeyOfParent(from, &from_key);
  const bool to_known = KeyOfParent(to, &to_key);
  std::vector<std::pair<std::string, Entry>> out_added, out_removed, in_added, in_removed;
  if (from_known)
    Rescan(from_key, false, &out_added, &out_removed);
  if (to_known && (!from_known || to_key != from_key))
    Rescan(to_key, false, &in_added, &in_removed);
  if (from_known && to_known && from_key == to_key && out_added.size() == 1 &&
      out_removed.size() == 1) {
    folders_.at(from_key).Log.push_back(Change{Change::Kind::Rename, out_removed[0].first,
                                               out_added[0].first, out_removed[0].second});
    return;
  }
  if (from_known && to_known && from_key != to_key && out_added.empty() &&
      out_removed.size() == 1 && in_added.size() == 1 && in_removed.empty()) {
    const int move = static_cast<int>(moves_.size());
    Folder& source = folders_.at(from_key);
    Folder& target = folders_.at(to_key);
    moves_.push_back(MoveRecord{from_key, to_key, source.Log.size(), target.Log.size()});
    source.Log.push_back(
        Change{Change::Kind::MoveOut, out_removed[0].first, {}, out_removed[0].second, move});
    target.Log.push_back(
        Change{Change::Kind::MoveIn, in_added[0].first, {}, out_removed[0].second, move});
    return;
  }
  // Anything else (a folder outside the working directory): plain creations and removals.
  const auto record = [this](const std::string& key,
                             const std::vector<std::pair<std::string, Entry>>& added,
                             const std::vector<std::pair<std::string, Entry>>& removed) {
    for (const auto& [name, entry] : removed)
      folders_.at(key).Log.push_back(Change{Change::Kind::Remove, name, {}, entry});
    for (const auto& [name, entry] : added)
      folders_.at(key).Log.push_back(Change{Change::Kind::Create, name, {}, entry});
  };
  if (from_known)
    record(from_key, out_added, out_removed);
  if (to_known && (!from_known || to_key != from_key))
    record(to_key, in_added, in_removed);
}

WinError TPowerCutPlatform::Remove(const std::string& path) {
  if (const WinError e = Enter(Op::Remove))
    return e;
  if (const WinError e = Inner().Remove(path))
    return e;
  if (std::string key; KeyOfParent(path, &key))
    RecordChanges(key, false);
  return winerr::kSuccess;
}

WinError TPowerCutPlatform::Attributes(const std::string& path, std::uint32_t* attributes) {
  if (const WinError e = Enter(Op::Attributes))
    return e;
  return Inner().Attributes(path, attributes);
}

WinError TPowerCutPlatform::Identify(const std::string& path, TFileFacts* facts) {
  if (const WinError e = Enter(Op::Identify))
    return e;
  return Inner().Identify(path, facts);
}

WinError TPowerCutPlatform::MakeFolder(const std::string& path) {
  if (const WinError e = Enter(Op::MakeFolder))
    return e;
  if (const WinError e = Inner().MakeFolder(path))
    return e;
  if (std::string key; KeyOfParent(path, &key))
    RecordChanges(key, false);
  return winerr::kSuccess;
}

WinError TPowerCutPlatform::FlushFolder(const std::string& path) {
  if (const WinError e = Enter(Op::FlushFolder))
    return e;
  if (const WinError e = Inner().FlushFolder(path))
    return e;
  if (std::string key; KeyOfFolder(path, &key)) {
    Folder& folder = folders_.at(key);
    folder.Flushed = folder.Log.size();
  }
  return winerr::kSuccess;
}

WinError TPowerCutPlatform::FlushFiles(const std::vector<Handle>& held,
                                       const std::vector<std::string>& closed) {
  if (const WinError e = Enter(Op::FlushFiles))
    return e;
  if (const WinError e = Inner().FlushFiles(held, closed))
    return e;
  const auto make_durable = [&](int index) {
    File& file = files_[static_cast<std::size_t>(index)];
    file.Durable = ReadStash(file);
    for (auto& [key, folder] : folders_) {
      for (const auto& [name, entry] : folder.Now) {
        if (!entry.Folder && entry.File == index)
          folder.Flushed = folder.Log.size();
      }
    }
  };
  for (const Handle h : held) {
    if (const auto file = handles_.find(h); file != handles_.end())
      make_durable(file->second);
  }
  for (const std::string& path : closed) {
    std::string key;
    if (!KeyOfParent(path, &key))
      continue;
    const std::size_t cut = path.find_last_of("\\/");
    const std::string wanted = cut == std::string::npos ? path : path.substr(cut + 1);
    for (const auto& [name, entry] : folders_.at(key).Now) {
      const auto text = cp1251::FromUtf8(name);
      if (!entry.Folder && text && cp1251::EqualNoCase(*text, wanted)) {
        make_durable(entry.File);
        break;
      }
    }
  }
  return winerr::kSuccess;
}

WinError TPowerCutPlatform::FindFirst(const std::string& pattern, FindHandle* h,
                                      TFolderEntry* first) {
  if (const WinError e = Enter(Op::FindFirst))
    return e;
  return Inner().FindFirst(pattern, h, first);
}

WinError TPowerCutPlatform::FindNext(FindHandle h, TFolderEntry* next) {
  if (const WinError e = Enter(Op::FindNext))
    return e;
  return Inner().FindNext(h, next);
}

void TPowerCutPlatform::FindEnd(FindHandle h) {
  Enter(Op::FindEnd);
  Inner().FindEnd(h);
}

WinError TPowerCutPlatform::Hide(const std::string& path) {
  if (const WinError e = Enter(Op::Hide))
    return e;
  return Inner().Hide(path);
}

WinError TPowerCutPlatform::TakeLock(const std::string& path, Handle* out) {
  if (const WinError e = Enter(Op::TakeLock))
    return e;
  if (const WinError e = Inner().TakeLock(path, out))
    return e;
  if (std::string key; KeyOfParent(path, &key))
    RecordChanges(key, true);
  return winerr::kSuccess;
}

WinError TPowerCutPlatform::ReleaseLock(const std::string& path, Handle h) {
  const WinError e = Enter(Op::ReleaseLock);
  if (cut_) {
    // The lock goes with the handle; its file stays as the cut left it.
    Inner().Close(h);
    return e;
  }
  const WinError released = Inner().ReleaseLock(path, h);  // let go either way
  if (std::string key; KeyOfParent(path, &key))
    RecordChanges(key, true);
  return e != 0 ? e : released;
}

}  // namespace ern::test
