// The files of a batch made durable together: each once, those held open by their handles with
// their bytes handed over, those closed since by their paths, in one platform call.
#include "sorting/batch_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/io_error.h"
#include "sorting/key_name.h"
#include "tests/sorting/sorting_support.h"

namespace ern::test {
namespace {

using Op = TFaultPlatform::Op;

// Notes what FlushFiles is given.
class FlushNoted : public TFaultPlatform {
 public:
  WinError FlushFiles(const std::vector<Handle>& open,
                      const std::vector<std::string>& closed) override {
    Open = open;
    Closed = closed;
    return TFaultPlatform::FlushFiles(open, closed);
  }
  std::vector<Handle> Open;
  std::vector<std::string> Closed;
};

// A file of the batch open in a LineFile, with a line in its buffer.
void OpenWithALine(LineFile& file, const std::string& utf8_key, TKeyFile& record) {
  record.Path = OutputPath(W(utf8_key));
  file.OpenNew(record.Path);
  file.WriteLine(W("строка"));
}

TEST(BatchFiles, EveryFileOfTheBatchIsMadeDurableOnceInOneCall) {
  TWorkFolder folder;
  MakeReportFolders();
  FlushNoted platform;
  TScopedPlatform use(platform);
  // In a slot, in a slot but outside the batch, set aside, closed since.
  TKeyFile in_slot, other, set_aside, closed;
  LineFile slot, other_slot;
  OpenWithALine(slot, "в слоте", in_slot);
  OpenWithALine(other_slot, "не в пакете", other);
  OpenWithALine(set_aside.Aside, "отложен", set_aside);
  closed.Path = OutputPath(W("закрыт"));
  WriteBytes(Output("закрыт"), FileOf({"строка"}));
  TBatchFiles batch;
  EXPECT_TRUE(batch.Empty());
  // Two reports of the batch changed some of the files.
  batch.Add({&closed, &set_aside});
  batch.Add({&in_slot, &closed});
  EXPECT_FALSE(batch.Empty());
  const std::vector<TBatchFiles::TSlotFile> slots = {
      {&slot, &in_slot}, {&other_slot, &other}, {&other_slot, nullptr}};
  batch.MakeDurable(slots);
  EXPECT_EQ(platform.Calls(Op::FlushFiles), 1u);
  EXPECT_EQ(platform.Open, (std::vector<TPlatform::Handle>{slot.WritingHandle(),
                                                           set_aside.Aside.WritingHandle()}));
  EXPECT_EQ(platform.Closed, (std::vector<std::string>{OutputPath(W("закрыт"))}));
  // Their bytes were handed over first; the other file still buffers its line.
  EXPECT_EQ(ReadBytes(Output("в слоте")), FileOf({"строка"}));
  EXPECT_EQ(ReadBytes(Output("отложен")), FileOf({"строка"}));
  EXPECT_EQ(ReadBytes(Output("не в пакете")), "");
  EXPECT_TRUE(batch.Empty());
  EXPECT_FALSE(in_slot.InBatch || set_aside.InBatch || closed.InBatch);

  // A batch that changed nothing makes no call.
  batch.MakeDurable(slots);
  EXPECT_EQ(platform.Calls(Op::FlushFiles), 1u);
  slot.CloseFile();
  other_slot.CloseFile();
  set_aside.Aside.CloseFile();
}

TEST(BatchFiles, AFailedFlushRaisesWithTheOutputFolder) {
  TWorkFolder folder;
  MakeReportFolders();
  TFaultPlatform platform;
  TScopedPlatform use(platform);
  TKeyFile closed;
  closed.Path = OutputPath(W("закрыт"));
  TBatchFiles batch;
  batch.Add({&closed});
  platform.FailAt(Op::FlushFiles, 1, winerr::kGenFailure);
  try {
    batch.MakeDurable({});
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& e) {
    EXPECT_EQ(IoCode(winerr::kGenFailure), e.Code());
    EXPECT_EQ(U(e.Path()), "ОТЧЕТЫ\\Новые");
  }
}

}  // namespace
}  // namespace ern::test
