// ReadPasport over a passport of fuzz bytes, against a model of the key=value rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchanges/pasport.h"
#include "fuzz/fuzz_support.h"

namespace {

// Every line with a "=" after its first column fills the target of the first key (in table
// order) that occurs anywhere in it, with everything after the first "=", where that is not
// empty.
ern::TPasport Model(const std::string& bytes) {
  ern::TPasport p;
  std::string* targets[4] = {&p.Site, &p.Cell, &p.Number1, &p.Number2};
  const char* keys[4] = {"Site", "Cell", "Number1", "Number2"};
  for (const std::string& line : ern::fuzz::ModelLines(bytes)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
      continue;
    for (int k = 0; k < 4; ++k) {
      if (line.find(keys[k]) == std::string::npos)
        continue;
      if (equals + 1 < line.size())
        *targets[k] = line.substr(equals + 1);
      break;
    }
  }
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ern::fuzz::EnterScratchFolder();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ern::fuzz::WriteRaw("pasport.dat", bytes);
  ern::Pasport = ern::TPasport{};
  ern::fuzz::Check(ern::ReadPasport("pasport.dat", ern::PasportKeys, 3), "passport not read");
  ern::fuzz::Check(ern::Pasport == Model(bytes), "passport differs from the model");
  return 0;
}
