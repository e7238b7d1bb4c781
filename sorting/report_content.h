// Whether a file holds a report as the run read it: the same size, and the same hash of the bytes
// read (a report is the bytes the run read, wherever it lies now: in "ОТЧЕТЫ", in the archive,
// in a copy of the working folder).
#pragma once

#include <optional>
#include <string>

#include "files/platform.h"
#include "sorting/journal_format.h"

namespace ern {

// The facts of the file at path; empty where there is none. Raises IoError, with the path, for
// a look that fails otherwise.
std::optional<TFileFacts> FactsAt(const std::string& path);

// Whether the file at path holds the content. The file the run opened (identity, where given),
// of that size, needs no reading: a report cannot be written while the run holds it. Raises
// IoError, with the path, where the file is there but cannot be read.
bool HoldsContent(const std::string& path, const TReportContent& content,
                  const TFileIdentity* opened = nullptr);

}  // namespace ern
