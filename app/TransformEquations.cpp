// The code table and the slot table of the derived-variable editor.
#include "app/TransformEquations.h"

#include "platform/foundation/TextFormat.h"
#include "stats/Distributions.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

using E = TransformEquation;

// code, x, y, c, preview, note
const E kEquations[] = {
    {300, true, false, false, "%@ = log(%@)", "Note: log(x) produces missing values for x <= 0"},
    {301, true, false, false, "%@ = log(%@+1)", "Note: log(x+1) produces missing values for x <= -1"},
    {302, true, false, false, "%@ = %@²", ""},
    {303, true, false, false, "%@ = sqrt(%@)", "Note: sqrt(x) produces missing values for x < 0"},
    {304, true, false, false, "%@ = arcsin(%@)",
     "Note: arcsin(x) produces missing values for x < -1 and x > 1"},
    {305, true, false, false, "%@ = %@³", ""},
    {306, true, false, false, "%@ = ln(%@)", "Note: ln(x) produces missing values for x <= 0"},
    {307, true, false, false, "%@ = ln(%@+1)", "Note: ln(x+1) produces missing values for x <= -1"},
    {308, true, false, true, "%@ = %@^%@", ""},
    {309, true, false, true, "%@ = %@ + %@", ""},
    {310, true, false, true, "%@ = %@ - %@", ""},
    {311, true, false, true, "%@ = %@ / %@", "Constant must not be zero"},
    {312, true, false, true, "%@ = %@ * %@", ""},
    {313, true, false, true, "%@ = (%@ + %@) / 2", ""},
    {314, true, false, true, "%@ = min(%@,%@)", ""},
    {315, true, false, true, "%@ = max(%@,%@)", ""},
    {316, true, true, false, "%@ = %@ + %@", ""},
    {317, true, true, false, "%@ = %@ - %@", ""},
    {318, true, true, false, "%@ = %@ / %@", ""},
    {319, true, true, false, "%@ = %@ * %@", ""},
    {320, true, true, false, "%@ = (%@ + %@) / 2", ""},
    {321, true, true, false, "%@ = min(%@,%@)", ""},
    {322, true, true, false, "%@ = max(%@,%@)", ""},
    // Reserved: the preview knows them, nothing offers them.
    {323, true, false, false, "%@ = rank(%@)", ""},
    {324, true, false, false, "%@ = rank(-1 * %@)", ""},
    {325, true, false, false, "%@ = quantile(%@)", ""},
    {326, true, false, false, "%@ = percentile(%@)", ""},
    {327, true, false, false, "%@ = (%@ - mean) / std dev",
     "Centers distribution on mean and scales by standard deviation"},
    {328, true, false, false, "%@ = Box cox(%@)", ""},
    {329, true, false, true, "%@ = (%@==%@)", ""},
    {330, true, false, true, "%@ = %@>=%@", ""},
    {331, true, false, true, "%@ = %@>%@", ""},
    {332, true, false, true, "%@ = %@<=%@", ""},
    {333, true, false, true, "%@ = %@<%@", ""},
    {334, false, false, true, "%@ = %@", ""},
    {335, false, false, false, "%@ = rand(0,1)", "Gives random values between zero and one"},
    {336, false, false, true, "%@ = rand(0,%@)", "Gives random values between zero and c"},
    {337, false, false, false, "%@ = norm(0,1)",
     "Gives normally distributed random values with mean zero and standard deviation one"},
    {338, true, false, false, "%@ = |x|", ""},
    {339, true, false, false, "%@ = (%@ - min)/(max - min)", "Scales variable to the unit vector [0,1]"},
    {340, true, false, true, "%@ = (%@≠%@)", ""},
};

// This entry is returned for any code not found in kEquations, so transformEquation always yields
// a valid reference.
const E kUnknown{0, true, false, false, "Unknown Transformation", ""};

using Slots = std::array<TransformSlot, kTransformSlotCount>;
// Filler for unused places, so that every category has exactly kTransformSlotCount entries.
const TransformSlot kUnused{};

// Each slot pairs a button title with a code from kEquations. The rows follow the order of
// kCategoryTitles, and the same category number indexes both tables.
const Slots kCategories[kTransformCategoryCount] = {
    {{{"log(x)", 300},
      {"log(x+1)", 301},
      {"ln(x)", 306},
      {"ln(x+1)", 307},
      {"|x|", 338},
      {"xⁿ", 308},
      {"sqrt(x)", 303},
      {"arcsin(x)", 304}}},
    {{{"x+c", 309},
      {"x-c", 310},
      {"x/c", 311},
      {"x*c", 312},
      {"(x+c)/2", 313},
      {"min(x,c)", 314},
      {"max(x,c)", 315},
      kUnused}},
    {{{"x+y", 316},
      {"x-y", 317},
      {"x/y", 318},
      {"x*y", 319},
      {"(x+y)/2", 320},
      {"min(x,y)", 321},
      {"max(x,y)", 322},
      kUnused}},
    {{{"rescale(x)", 339}, {"Z(x)", 327}, kUnused, kUnused, kUnused, kUnused, kUnused, kUnused}},
    {{{"x==c", 329},
      {"x>=c", 330},
      {"x>c", 331},
      {"x<=c", 332},
      {"x<c", 333},
      {"x≠c", 340},
      kUnused,
      kUnused}},
    {{{"c", 334},
      {"rand(0,1)", 335},
      {"rand(0,c)", 336},
      {"norm(0,1)", 337},
      kUnused,
      kUnused,
      kUnused,
      kUnused}},
};

const char* const kCategoryTitles[kTransformCategoryCount] = {"Derive from one variable",
                                                              "Derive from variable and constant",
                                                              "Derive from two variables",
                                                              "Recode variable's distribution",
                                                              "Logical",
                                                              "Generate"};

} // namespace

const TransformEquation& transformEquation(unsigned code) {
    // This is a linear search over the table. If a code appeared twice, its first entry would win.
    auto it = std::find_if(std::begin(kEquations), std::end(kEquations),
                           [code](const E& e) { return e.code == code; });
    return it == std::end(kEquations) ? kUnknown : *it;
}

std::string previewOfEquation(const TransformEquation& equation, const std::string& left,
                              const std::string& x, const std::string& y, const std::string& c) {
    // The operands the equation needs, in order; the slots after them stay empty.
    std::array<std::string_view, 4> operands{left};
    // Count starts at 1 because left always fills the first slot. For code 309 (needsX, needsC),
    // the operands are {left, x, c, ""}, and "%@ = %@ + %@" becomes, for example, "z = x + 3". For
    // code 335 (none needed), only left is used in "%@ = rand(0,1)".
    size_t count = 1;
    if (equation.needsX)
        operands[count++] = x;
    if (equation.needsY)
        operands[count++] = y;
    if (equation.needsC)
        operands[count++] = c;
    return foundation::formatText(equation.previewFormat,
                                  {operands[0], operands[1], operands[2], operands[3]});
}

const std::array<TransformSlot, kTransformSlotCount>& slotsOfCategory(unsigned category) {
    // Out-of-range categories are clamped to the last one (Generate) instead of failing: category
    // 9 gives index 5. titleOfCategory returns an empty title for the same input.
    return kCategories[std::min(category, kTransformCategoryCount - 1)];
}

const char* titleOfCategory(unsigned category) {
    return category < kTransformCategoryCount ? kCategoryTitles[category] : "";
}

const std::array<TransformSlot, kTransformSlotCount>& initialSlots() {
    // The table is built once, on the first call. It copies the first category and replaces slots
    // 4 and 5 (|x| and xⁿ) with x² and x³. The initial row is therefore log, log+1, ln, ln+1, x²,
    // x³, sqrt and arcsin.
    static const Slots slots = [] {
        Slots s = kCategories[0];
        s[4] = {"x²", 302};
        s[5] = {"x³", 305};
        return s;
    }();
    return slots;
}

// The returned function always takes (x, y, c) and ignores the operands its code does not use. The
// statistics s are captured by value for codes 327 and 339, so the function keeps the figures it
// was built with.
std::function<double(double, double, double)> formulaOfEquation(unsigned code, XStatistics s) {
    using F = std::function<double(double, double, double)>;
    // Turns a comparison's bool, converted to double, into 1.0 or 0.0.
    auto one = [](double v) { return v != 0 ? 1.0 : 0.0; };
    switch (code) {
    case 300:
        // "log" is base 10 here and "ln" (306, 307) is the natural log. For example, 100 gives 2.
        // Zero gives minus infinity and a negative value gives NaN.
        return [](double x, double, double) { return std::log10(x); };
    case 301:
        return [](double x, double, double) { return std::log10(x + 1); };
    case 302:
        return [](double x, double, double) { return x * x; };
    case 303:
        return [](double x, double, double) { return std::sqrt(x); };
    case 304:
        // Input outside [-1, 1] gives NaN. The result is in radians.
        return [](double x, double, double) { return std::asin(x); };
    case 305:
        return [](double x, double, double) { return x * x * x; };
    case 306:
        return [](double x, double, double) { return std::log(x); };
    case 307:
        return [](double x, double, double) { return std::log(x + 1); };
    case 308:
        // A negative x with a non-integer c gives NaN; for example, pow(-8, 0.5) is NaN.
        return [](double x, double, double c) { return std::pow(x, c); };
    case 309:
        return [](double x, double, double c) { return x + c; };
    case 310:
        return [](double x, double, double c) { return x - c; };
    case 311:
        // Under IEEE arithmetic a zero c gives ±infinity, or NaN when x is also 0.
        return [](double x, double, double c) { return x / c; };
    case 312:
        return [](double x, double, double c) { return x * c; };
    case 313:
        return [](double x, double, double c) { return (x + c) * 0.5; };
    case 314:
        // fmin and fmax return the other operand when one is NaN: fmin(NaN, 3) is 3.
        return [](double x, double, double c) { return std::fmin(x, c); };
    case 315:
        return [](double x, double, double c) { return std::fmax(x, c); };
    case 316:
        return [](double x, double y, double) { return x + y; };
    case 317:
        return [](double x, double y, double) { return x - y; };
    case 318:
        return [](double x, double y, double) { return x / y; };
    case 319:
        return [](double x, double y, double) { return x * y; };
    case 320:
        return [](double x, double y, double) { return (x + y) * 0.5; };
    case 321:
        return [](double x, double y, double) { return std::fmin(x, y); };
    case 322:
        return [](double x, double y, double) { return std::fmax(x, y); };
    case 327:
        // This uses the mean and standard deviation captured in s. With mean 10 and sd 2, x = 14
        // gives 2.
        return [s](double x, double, double) { return (x - s.mean) / s.sd; };
    case 329:
        // Any comparison with a NaN x is false, which gives 0.
        return [one](double x, double, double c) { return one(x == c); };
    case 330:
        return [one](double x, double, double c) { return one(x >= c); };
    case 331:
        return [one](double x, double, double c) { return one(x > c); };
    case 332:
        return [one](double x, double, double c) { return one(x <= c); };
    case 333:
        return [one](double x, double, double c) { return one(x < c); };
    // A NaN is unequal to everything, so it gives 1 here and 0 in the other comparisons.
    case 340:
        return [one](double x, double, double c) { return one(x != c); };
    case 334:
        // x is ignored, so every row gets the constant c.
        return [](double, double, double c) { return c; };
    case 335:
        // The generator is called on each evaluation, so each row gets its own draw.
        return [](double, double, double) { return uniform_random(); };
    case 336:
        return [](double, double, double c) { return uniform_random() * c; };
    case 337:
        // One uniform draw is passed through norm_quantile_approx for each evaluation.
        return [](double, double, double) { return norm_quantile_approx(uniform_random()); };
    case 338:
        return [](double x, double, double) { return std::fabs(x); };
    case 339:
        // With min 2 and max 6, x = 5 gives 0.75.
        return [s](double x, double, double) { return (x - s.min) / (s.max - s.min); };
    default:
        // Unknown codes, and the table's codes 323–326 and 328, which have no case here, return x
        // unchanged.
        return F([](double x, double, double) { return x; });
    }
}
