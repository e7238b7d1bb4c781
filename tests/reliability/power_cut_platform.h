// A power cut, simulated between the system and the disk, in the manner of a crash-test file
// system: a platform that forwards every operation to another one (the native platform) and keeps,
// for every file and folder of the working directory, what has been made durable so far.
//
//  - A file's bytes and size are durable as of the last Flush of a handle of that file, or of a
//    FlushFiles that names it (which also makes its folder's entries durable; Linux makes the
//    whole file system durable there, but the model takes only what every platform promises).
//  - A folder's entries are durable as of its last FlushFolder: creations (Open with OpenAlways,
//    TakeLock, MakeFolder), moves (Move, MoveHeld) and removals (Remove, ReleaseLock) after it
//    are not. A folder may keep any of its changes since its flush, a later one without an
//    earlier one (POSIX makes a name durable only at its folder's flush, and FAT, ext2 or ext4
//    without a journal write entries as they please); folders may differ. A move between two
//    folders is one change in both, kept or undone as a whole; once
//    one of its folders has been flushed after it, it stays. In the half-move variants its new
//    name may stay without its old name's removal (a move by a link and a removal), never the
//    other way round.
//
// At a chosen call (counted as TFaultPlatform counts) the power goes: that call and every later
// one do nothing and fail with kCutCode, so the run's own clean-up cannot change the disk any
// more (Close, ReleaseLock and FindEnd still release their handle underneath, as the contract
// says). Then Image() tells how the disk may come back, in one of several variants, and Lay()
// makes the working directory hold that image, every file as the same file it was (the same
// identity): an undone removal brings back the removed file itself, since every file has a
// second name in a stash folder beside the working directory from the moment it is first seen.
//
//   TPowerCutPlatform disk;                 // everything in the working directory is durable
//   {
//     TScopedPlatform use(disk);
//     disk.CutAt(40);                      // the 40th call from now is the moment of the cut
//     try { ProcessReports(state, log); } catch (...) {}
//   }
//   for (const TPowerCutVariant& variant : PowerCutVariants(2))
//     disk.Lay(disk.Image(variant));       // then the recovery and a run, and the checks
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "files/fault_platform.h"

namespace ern::test {

// How the disk comes back after the cut.
struct TPowerCutVariant {
  // The entries of folders that were changed since their last flush.
  enum class Names {
    Lost,        // every change undone that the durable state allows
    Kept,        // every change kept
    HalfMove,    // moves between folders: the new name kept, the old name's removal undone, as a
                 // move by a new link and the old name's removal may leave it; the rest kept
    OutOfOrder,  // every second change of each folder kept: later changes without earlier ones,
                 // as a file system that writes a folder's entries as it pleases may leave them
    Random,      // each change kept or not, at random: a folder's changes in any order
  };
  // The bytes of files that were written (or cut) since their last flush.
  enum class Data {
    Dropped,  // as at the last flush: content and size
    Kept,     // as written
    Torn,     // each 512-byte sector since the last flush old or new, the size old or new
    Random,   // each file one of the three
  };

  Names Entries = Names::Kept;
  Data Bytes = Data::Kept;
  std::uint32_t Seed = 0;  // for the random choices

  std::string Label() const;
};

// The two extremes (everything unflushed lost, everything kept), the single kinds between them,
// and `mixtures` seeded random mixtures.
std::vector<TPowerCutVariant> PowerCutVariants(int mixtures);

// A working directory as a disk may hold it.
struct TDiskImage {
  struct Entry {
    bool Folder = false;
    int File = -1;  // which file (an index of the platform's), for an entry that is a file

    bool operator==(const Entry&) const = default;
  };
  // Folder (UTF-8, "/" between names, relative to the working directory; "" the working
  // directory itself) -> its entries by their UTF-8 names on disk.
  std::map<std::string, std::map<std::string, Entry>> Folders;
  // The bytes of every file that some entry names.
  std::map<int, std::string> Bytes;

  bool operator==(const TDiskImage&) const = default;
};

class TPowerCutPlatform : public TFaultPlatform {
 public:
  // The code of every call from the cut on: "The device is not ready".
  static constexpr WinError kCutCode{21};

  // Takes everything now in the working directory as durable, as after a clean shutdown.
  explicit TPowerCutPlatform(TPlatform& inner = NativePlatform());
  // Removes the stash.
  ~TPowerCutPlatform() override;
  TPowerCutPlatform(const TPowerCutPlatform&) = delete;
  TPowerCutPlatform& operator=(const TPowerCutPlatform&) = delete;

  // The nth call from now is the moment of the cut.
  void CutAt(std::uint64_t n);
  // The power goes now (where it has not gone yet).
  void CutNow();
  bool IsCut() const { return cut_; }
  // The operation of every call so far, in order (call n is CallLog()[n - 1]).
  const std::vector<Op>& CallLog() const { return call_log_; }

  // The disk as the variant leaves it after the cut (cuts now where the power has not gone).
  TDiskImage Image(const TPowerCutVariant& variant);
  // Makes the working directory hold the image: names removed and linked back, bytes rewritten
  // in place, so that every file keeps its identity. Works on the disk directly, whatever has
  // happened in the working directory since the cut. Throws std::runtime_error where it cannot.
  void Lay(const TDiskImage& image);

  ERN_PLATFORM_OPERATIONS(ERN_PLATFORM_OVERRIDE)

 private:
  using Entry = TDiskImage::Entry;
  using Entries = std::map<std::string, Entry>;

  struct File {
    std::string Stash;  // UTF-8 path of its second name; empty for a lock file
    TFileIdentity Identity;
    bool Lock = false;    // the run lock: a name only, its bytes and identity do not matter
    std::string Durable;  // the bytes as of its last flush
    std::string Current;  // the bytes at the cut
  };

  // One change of a folder's entries. A move between two folders is a MoveOut in one and a
  // MoveIn in the other, both pointing at the same move.
  struct Change {
    enum class Kind { Create, Remove, Rename, MoveOut, MoveIn };
    Kind What = Kind::Create;
    std::string Name;
    std::string NewName;  // Rename only
    Entry Target;
    int Move = -1;  // MoveOut, MoveIn: index into moves_
  };

  struct Folder {
    Entries Base;  // durable when the platform was made (empty for a folder made later)
    Entries Now;   // as the disk holds it now
    std::vector<Change> Log;
    std::size_t Flushed = 0;  // the changes of Log[0..Flushed) are durable
  };

  struct MoveRecord {
    std::string From;  // folder keys
    std::string To;
    std::size_t FromAt = 0;  // index of its change in each folder's log
    std::size_t ToAt = 0;
  };

  // Counts the call; gives the code it fails with (the cut's, or a FailAt of the base class).
  WinError Enter(Op op);
  void Scan(const std::string& key);
  // The folder key of the folder that holds path, or of the folder path itself; false where
  // the folder is not one of the working directory's.
  bool KeyOfParent(const std::string& path, std::string* key) const;
  bool KeyOfFolder(const std::string& path, std::string* key) const;
  // Brings Now of a folder up to the disk and gives what was added and removed.
  void Rescan(const std::string& key, bool lock, std::vector<std::pair<std::string, Entry>>* added,
              std::vector<std::pair<std::string, Entry>>* removed);
  // Records what a move did to the folders: one change in each of two folders (undone or kept as
  // a whole), a rename within one, or creations and removals.
  void RecordMove(const std::string& from, const std::string& to);
  // Records the creations and removals that one call made in a folder.
  void RecordChanges(const std::string& key, bool lock);
  int FileOf(const std::string& key, const std::string& name, bool lock);
  void Freeze();
  // For each folder, which of its changes the disk keeps.
  std::map<std::string, std::vector<bool>> ChooseKept(const TPowerCutVariant& variant,
                                                      std::mt19937* random) const;
  std::string BytesOf(const File& file, TPowerCutVariant::Data data, std::mt19937* random) const;
  bool NamesFile(const std::string& disk_path, const Entry& entry);
  std::string ReadStash(const File& file) const;

  std::string root_;   // UTF-8 absolute path of the working directory
  std::string stash_;  // UTF-8 absolute path of the stash folder
  std::vector<File> files_;
  std::map<std::string, Folder> folders_;
  std::vector<MoveRecord> moves_;
  std::map<Handle, int> handles_;  // open handles of tracked files
  std::vector<Op> call_log_;
  bool cut_ = false;
  bool frozen_ = false;
};

}  // namespace ern::test
