// The account of the pending reports: when a report may be taken, when it is looked at again.
#include "watch/pending_reports.h"

#include <gtest/gtest.h>

namespace ern::test {
namespace {

using namespace std::chrono_literals;
using watch::TPendingReports;
using watch::TTime;
using TSeen = TPendingReports::TSeen;

TFileFacts Facts(std::uint64_t size, std::int64_t modified = 1) {
  TFileFacts facts;
  facts.Identity = {1, 7};
  facts.Size = size;
  facts.Modified = modified;
  return facts;
}

class PendingReportsTest : public ::testing::Test {
 protected:
  TSeen Look(TTime::duration at, const TFileFacts& facts) {
    reports_.BeginLook();
    const TSeen seen = reports_.Seen("r", facts, TTime{} + at);
    reports_.EndLook();
    return seen;
  }
  TPendingReports reports_{2s};
};

TEST_F(PendingReportsTest, AReportIsSettledOnceUnchangedForTheSettleTime) {
  EXPECT_EQ(Look(0s, Facts(10)), TSeen::Settling);
  EXPECT_EQ(reports_.NextLook(), TTime{} + 2s);
  EXPECT_EQ(Look(1s, Facts(10)), TSeen::Settling);
  EXPECT_EQ(Look(2s, Facts(10)), TSeen::Settled);
  EXPECT_TRUE(reports_.Ready().empty());  // until the caller has found nobody writing it
  reports_.Free("r");
  EXPECT_EQ(reports_.Ready(), std::vector<std::string>{"r"});
  EXPECT_EQ(reports_.NextLook(), std::nullopt);
  EXPECT_EQ(Look(3s, Facts(10)), TSeen::Ready);
}

TEST_F(PendingReportsTest, AnyChangeStartsTheSettleTimeAgain) {
  Look(0s, Facts(10));
  EXPECT_EQ(Look(1500ms, Facts(20)), TSeen::Settling);     // its size
  EXPECT_EQ(Look(2500ms, Facts(20, 2)), TSeen::Settling);  // its time of the last write
  TFileFacts other = Facts(20, 2);
  other.Identity.Index = 8;
  EXPECT_EQ(Look(3s, other), TSeen::Settling);  // another file under the name
  EXPECT_EQ(reports_.NextLook(), TTime{} + 5s);
  EXPECT_EQ(Look(5s, other), TSeen::Settled);
  reports_.Free("r");
  EXPECT_EQ(Look(6s, Facts(21)), TSeen::Settling);  // ready no more
  EXPECT_TRUE(reports_.Ready().empty());
}

TEST_F(PendingReportsTest, AReportAWriterHoldsIsLookedAtAgainAfterTheSettleTime) {
  Look(0s, Facts(10));
  ASSERT_EQ(Look(2s, Facts(10)), TSeen::Settled);
  reports_.HeldByWriter("r", TTime{} + 2s);
  EXPECT_EQ(reports_.NextLook(), TTime{} + 4s);
  // A look soon after (another file told of) does not ask the system again at once.
  EXPECT_EQ(Look(2050ms, Facts(10)), TSeen::Settling);
  // Closed: settled already, it is ready at the first look after.
  EXPECT_EQ(Look(3s, Facts(10)), TSeen::Settled);
}

TEST_F(PendingReportsTest, AFailedReportWaitsForAChange) {
  Look(0s, Facts(10));
  Look(2s, Facts(10));
  reports_.Free("r");
  const watch::TRetryMark mark{winerr::kSuccess, Facts(5), true, 1};
  reports_.Failed("r", mark);
  EXPECT_TRUE(reports_.Ready().empty());
  EXPECT_EQ(reports_.NextLook(), std::nullopt);  // nothing to wake for
  ASSERT_NE(reports_.RetryMarkOf("r"), nullptr);
  EXPECT_EQ(*reports_.RetryMarkOf("r"), mark);
  EXPECT_EQ(Look(1h, Facts(10)), TSeen::Failed);
  EXPECT_EQ(Look(2h, Facts(11)), TSeen::Settling);  // written anew
  EXPECT_EQ(reports_.RetryMarkOf("r"), nullptr);

  Look(3h, Facts(11));
  reports_.Free("r");
  reports_.Failed("r", mark);
  reports_.Retry("r", TTime{} + 4h);  // its cause mended
  EXPECT_EQ(Look(4h + 1s, Facts(11)), TSeen::Settling);
  EXPECT_EQ(Look(4h + 2s, Facts(11)), TSeen::Settled);
}

TEST_F(PendingReportsTest, AReportNoLongerListedIsForgotten) {
  Look(0s, Facts(10));
  reports_.BeginLook();
  reports_.EndLook();
  EXPECT_EQ(reports_.FactsOf("r"), nullptr);
  EXPECT_EQ(reports_.NextLook(), std::nullopt);
  EXPECT_EQ(Look(10s, Facts(10)), TSeen::Settling);  // back again: new
}

// Without a settle time a report is still looked at twice, a moment apart: never a wait of no
// length that would spin.
TEST(PendingReportsNoSettleTest, LooksAreAMomentApart) {
  TPendingReports reports(0s);
  reports.BeginLook();
  EXPECT_EQ(reports.Seen("r", Facts(1), TTime{}), TSeen::Settling);
  EXPECT_EQ(reports.NextLook(), TTime{} + TPendingReports::kLeastInterval);
  EXPECT_EQ(reports.Seen("r", Facts(1), TTime{} + TPendingReports::kLeastInterval), TSeen::Settled);
  reports.HeldByWriter("r", TTime{} + 1s);
  EXPECT_EQ(reports.NextLook(), TTime{} + 1s + TPendingReports::kLeastInterval);
}

}  // namespace
}  // namespace ern::test
