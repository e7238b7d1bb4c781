/*
 * Follows each report by name from its first sight or last change until its content has stood
 * still for the settle time. One look is BeginLook, then Seen for each report found, then EndLook.
 * Where Seen answers Settled, the outcome comes back through Free, HeldByWriter or Failed, and
 * later looks answer from that state while the facts stay the same. NextLook tells when time alone
 * makes another look worthwhile.
 */
#include "watch/pending_reports.h"

#include <algorithm>

namespace ern::watch {

namespace {

bool SameFacts(const TFileFacts& a, const TFileFacts& b) {
  return a.Identity == b.Identity && a.Size == b.Size && a.Modified == b.Modified;
}

}  // namespace

void TPendingReports::BeginLook() {
  for (auto& [name, report] : reports_)
    report.Seen = false;
}

TPendingReports::TSeen TPendingReports::Seen(const std::string& name, const TFileFacts& facts,
                                             TTime now) {
  auto [it, added] = reports_.try_emplace(name);
  TReport& report = it->second;
  report.Seen = true;
  if (added || !SameFacts(report.Facts, facts)) {
    // New or changed: a failure was about another content, readiness about another moment.
    report = TReport{facts, now, now, false, false, false, {}, true};
    return TSeen::Settling;
  }
  if (report.Failed)
    return TSeen::Failed;
  if (report.Ready)
    return TSeen::Ready;
  // StableSince is not moved by HeldByWriter, so a held report that is looked at early waits only
  // for the least interval here, not for a new settle time.
  if (now - report.StableSince < settle_ || now - report.LastLook < kLeastInterval) {
    return TSeen::Settling;
  }
  // Without an outcome reported, the next Settled comes no sooner than the least interval from
  // now.
  report.LastLook = now;
  return TSeen::Settled;
}

// A dropped report loses its failure and mark too; if the name returns, it settles from the start.
void TPendingReports::EndLook() {
  std::erase_if(reports_, [](const auto& entry) { return !entry.second.Seen; });
}

void TPendingReports::Free(const std::string& name) {
  if (TReport* report = Find(name)) {
    report->Held = false;
    report->Ready = true;
  }
}

void TPendingReports::HeldByWriter(const std::string& name, TTime now) {
  if (TReport* report = Find(name)) {
    report->Held = true;
    report->Ready = false;
    report->LastLook = now;
  }
}

void TPendingReports::Failed(const std::string& name, const TRetryMark& mark) {
  if (TReport* report = Find(name)) {
    report->Failed = true;
    report->Ready = false;
    report->Mark = mark;
  }
}

// The pointer leads into the stored report, so it must not be used after EndLook drops that
// report.
const TRetryMark* TPendingReports::RetryMarkOf(const std::string& name) const {
  const TReport* report = Find(name);
  return report != nullptr && report->Failed ? &report->Mark : nullptr;
}

void TPendingReports::Retry(const std::string& name, TTime now) {
  SettleAgain(name, now);
}

// The facts stay, so an unchanged file still waits a full settle time from now. The old mark stays
// as well, but RetryMarkOf hides it once Failed is cleared.
void TPendingReports::SettleAgain(const std::string& name, TTime now) {
  if (TReport* report = Find(name)) {
    report->Failed = false;
    report->Ready = false;
    report->Held = false;
    report->StableSince = now;
    report->LastLook = now;
  }
}

bool TPendingReports::IsReady(const std::string& name) const {
  const TReport* report = Find(name);
  return report != nullptr && report->Ready;
}

const TFileFacts* TPendingReports::FactsOf(const std::string& name) const {
  const TReport* report = Find(name);
  return report != nullptr ? &report->Facts : nullptr;
}

std::vector<std::string> TPendingReports::Ready() const {
  return NamesWith(&TReport::Ready);
}

std::vector<std::string> TPendingReports::FailedNames() const {
  return NamesWith(&TReport::Failed);
}

std::vector<std::string> TPendingReports::NamesWith(bool TReport::*flag) const {
  std::vector<std::string> names;
  for (const auto& [name, report] : reports_) {
    if (report.*flag)
      names.push_back(name);
  }
  return names;
}

// Ready and failed reports wait for no time, so with only those, or none, the result is empty.
// With a settle time of 10 and a least interval of 2, a report stable since 0 and last looked at 9
// is due at 11 when settling, at 19 when held.
std::optional<TTime> TPendingReports::NextLook() const {
  std::optional<TTime> next;
  for (const auto& [name, report] : reports_) {
    if (report.Ready || report.Failed)
      continue;
    // A held report: once more after the settle time (its writer's closing is usually told
    // sooner); a settling one: when it will have been unchanged for the settle time.
    const TTime due =
        std::max(report.Held ? report.LastLook + settle_ : report.StableSince + settle_,
                 report.LastLook + kLeastInterval);
    if (!next || due < *next)
      next = due;
  }
  return next;
}

TPendingReports::TReport* TPendingReports::Find(const std::string& name) {
  const auto it = reports_.find(name);
  return it != reports_.end() ? &it->second : nullptr;
}

const TPendingReports::TReport* TPendingReports::Find(const std::string& name) const {
  const auto it = reports_.find(name);
  return it != reports_.end() ? &it->second : nullptr;
}

}  // namespace ern::watch
