// The general paths of the decimal sum, difference and product, without the shortcut the public
// operations take for small mantissas (the common case, done in a few integer operations): the
// reference that shortcut must match bit for bit.
#pragma once

#include "platform/foundation/Decimal.h"

namespace foundation::detail {

CalculationError decimalAddGeneral(Decimal& result, const Decimal& a, const Decimal& b, RoundingMode mode);
CalculationError decimalSubtractGeneral(Decimal& result, const Decimal& a, const Decimal& b,
                                        RoundingMode mode);
CalculationError decimalMultiplyGeneral(Decimal& result, const Decimal& a, const Decimal& b,
                                        RoundingMode mode);

} // namespace foundation::detail
