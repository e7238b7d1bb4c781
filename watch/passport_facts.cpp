/*
 * Lists the working folder once and pairs each folder with its passport's facts or the code of the
 * failed look.
 */
#include "watch/passport_facts.h"

#include "files/folders.h"
#include "files/texts.h"

namespace ern::watch {

std::optional<std::vector<TPassportFact>> LookAtPassports() {
  std::vector<TPassportFact> facts;
  TPlatform& platform = ActivePlatform();
  ListFolder listing;
  TFolderEntry entry;
  // As the discovery lists them: folders, "." and ".." among them, hidden ones left out.
  WinError code = listing.Start("*.*"_w, attr::kFolder, &entry);
  while (!code) {
    if ((entry.Attributes & attr::kFolder) != 0) {
      TPassportFact fact{entry.Name, {}, {}};
      fact.Code = platform.Identify(entry.Name + "\\pasport.dat", &fact.Facts);
      // Equality compares the facts even of failed looks, so nothing half-filled may stay in them.
      if (fact.Code)
        fact.Facts = {};
      facts.push_back(std::move(fact));
    }
    code = listing.Next(&entry);
  }
  listing.End();
  // The end also arrives as a code; any other discards the partial list.
  if (code && !ListFolder::IsEnd(code))
    return std::nullopt;
  return facts;
}

}  // namespace ern::watch
