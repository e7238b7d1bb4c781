#include "sorting/failure_text.h"

#include <new>

#include "files/io_error.h"

namespace ern {

std::string FailureText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return ErrorText(e.Message(), e.Path());
  } catch (const std::bad_alloc&) {
    return ErrorText("Out of memory", {});
  } catch (const std::exception& e) {
    return ErrorText(e.what(), {});
  } catch (...) {
    return ErrorText("Unknown error", {});
  }
}

}  // namespace ern
