#include "tools/browser/BrowserRuntime.h"

#include <cmath>

namespace qz::tools::browser {

bool TV8Value::IsInt() const {
  const double* number = std::get_if<double>(&FValue);
  return number != nullptr && std::isfinite(*number) && std::trunc(*number) == *number &&
         *number >= -2147483648.0 && *number <= 2147483647.0;
}

}  // namespace qz::tools::browser
