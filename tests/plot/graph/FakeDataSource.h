// A data source for plot tests that answers only the operations it is told to, from one list of values
// per field (a null value is nil), and logs every call it receives with its record or range.
#pragma once

#include "plot/graph/CPTPlot.h"
#include "plot/graph/CPTTextLayer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Each value names one data-source operation; the fake answers only those listed in answers, and
// any other returns nullopt without being logged.
enum class Answer { Data2D, Data, Doubles, Numbers, Double, Number, Labels, Label };

// Formats a range as {location, length} for the call log.
inline std::string rangeText(NSRange r) {
    return "{" + std::to_string(r.location) + ", " + std::to_string(r.length) + "}";
}

// Base defaults to CPTPlotDataSource; a test can derive from another base that declares these
// operations.
template <class Base = CPTPlotDataSource> class FakeSource : public Base {
  public:
    using Values = foundation::Value::Array;

    // The record count answered to the plot, whatever fields holds.
    std::uint64_t records = 0;
    std::set<Answer> answers;
    // Keyed by field identifier; each list is indexed by record, and a short list leaves later
    // records nil.
    std::map<std::uint64_t, Values> fields;
    // Decides how the two-dimensional data operation lays out its samples.
    CPTDataOrder order = CPTDataOrderRowsFirst;
    // The label layers of the label operations; a missing one is nil.
    std::vector<std::shared_ptr<CPTLayer>> labels;
    // One text entry per answered call, such as "doubles 1 {0, 3}", in call order.
    std::vector<std::string> calls;
    // The doubles operation answers nothing behind its span.
    bool nullDoubles = false;
    // The extents the source tells of its fields (none: it tells nothing).
    std::map<std::uint64_t, foundation::FiniteExtent> extents;

    std::uint64_t numberOfRecordsForPlot(CPTPlot&) override { return records; }

    // Fields are counted up to the highest key plus one, so a gap in the keys still takes a column
    // and reads through value() as nil.
    std::optional<std::shared_ptr<CPTNumericData>> dataForPlotRecordIndexRange(CPTPlot&, NSRange r) override {
        if (!answers.count(Answer::Data2D))
            return std::nullopt;
        calls.push_back("data2D " + rangeText(r));
        const std::uint64_t nFields = fields.empty() ? 0 : fields.rbegin()->first + 1;
        std::vector<double> samples(r.length * nFields);
        for (std::uint64_t i = 0; i < r.length; ++i)
            for (std::uint64_t f = 0; f < nFields; ++f) {
                const double v = value(f, r.location + i).toDouble();
                // Rows first puts record i, field f at i × nFields + f; otherwise at f × length +
                // i. With 2 fields rows first, record 1 field 0 lands at index 2.
                samples[order == CPTDataOrderRowsFirst ? i * nFields + f : f * r.length + i] = v;
            }
        // The doubles are copied as raw bytes, declared as the double type with shape {records,
        // fields}.
        CPTNumericData::Bytes bytes(samples.size() * sizeof(double));
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        return CPTNumericData::numericDataWithData(bytes, CPTPlot::doubleDataType(),
                                                   CPTNumericData::Shape{r.length, nFields}, order);
    }
    std::optional<CPTPlotNumbers> dataForPlot(CPTPlot&, std::uint64_t f, NSRange r) override {
        if (!answers.count(Answer::Data))
            return std::nullopt;
        calls.push_back("data " + std::to_string(f) + " " + rangeText(r));
        // Only the values the field's list holds go into the numeric data, so a short list gives a
        // shorter array.
        return CPTPlotNumbers(std::shared_ptr<CPTNumericData>(
            CPTNumericData::numericDataWithArray(slice(f, r), CPTPlot::doubleDataType())));
    }
    std::optional<std::span<const double>> doublesForPlot(CPTPlot&, std::uint64_t f, NSRange r) override {
        if (!answers.count(Answer::Doubles))
            return std::nullopt;
        calls.push_back("doubles " + std::to_string(f) + " " + rangeText(r));
        // Answers an empty span while still logging the call.
        if (nullDoubles)
            return std::span<const double>();
        // The answer points into storage kept per field, so it stays valid after return until the
        // same field is asked for again, which clears it.
        auto& keep = doubles_[f];
        keep.clear();
        for (const auto& v : slice(f, r))
            keep.push_back(v.isNumber() ? v.toDouble() : std::numeric_limits<double>::quiet_NaN());
        return std::span<const double>(keep);
    }
    std::optional<foundation::FiniteExtent> finiteExtentForPlot(CPTPlot&, std::uint64_t f,
                                                                NSRange r) override {
        // Answers only fields with an entry in extents, and logs only those calls.
        auto it = extents.find(f);
        if (it == extents.end())
            return std::nullopt;
        calls.push_back("extent " + std::to_string(f) + " " + rangeText(r));
        return it->second;
    }
    std::optional<foundation::Value> numbersForPlot(CPTPlot&, std::uint64_t f, NSRange r) override {
        if (!answers.count(Answer::Numbers))
            return std::nullopt;
        calls.push_back("numbers " + std::to_string(f) + " " + rangeText(r));
        // The slice is boxed as one array value, with nil entries kept as they are.
        return foundation::Value(slice(f, r));
    }
    std::optional<double> doubleForPlot(CPTPlot&, std::uint64_t f, std::uint64_t i) override {
        if (!answers.count(Answer::Double))
            return std::nullopt;
        calls.push_back("double " + std::to_string(f) + " " + std::to_string(i));
        const auto v = value(f, i);
        // Matches the doubles operation: a non-number or missing value becomes NaN.
        return v.isNumber() ? v.toDouble() : std::numeric_limits<double>::quiet_NaN();
    }
    std::optional<foundation::Value> numberForPlot(CPTPlot&, std::uint64_t f, std::uint64_t i) override {
        if (!answers.count(Answer::Number))
            return std::nullopt;
        calls.push_back("number " + std::to_string(f) + " " + std::to_string(i));
        // A missing field or index answers a nil value, not nullopt.
        return value(f, i);
    }
    std::optional<std::vector<std::shared_ptr<CPTLayer>>> dataLabelsForPlot(CPTPlot&, NSRange r) override {
        if (!answers.count(Answer::Labels))
            return std::nullopt;
        calls.push_back("labels " + rangeText(r));
        std::vector<std::shared_ptr<CPTLayer>> out;
        // One label per index in the range; indexes past the labels list give nil.
        for (std::uint64_t i = r.location; i < r.end(); ++i)
            out.push_back(label(i));
        return out;
    }
    std::optional<std::shared_ptr<CPTLayer>> dataLabelForPlot(CPTPlot&, std::uint64_t i) override {
        if (!answers.count(Answer::Label))
            return std::nullopt;
        calls.push_back("label " + std::to_string(i));
        return label(i);
    }

    // The calls whose text starts with the prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

  protected:
    // A missing field or an index past the field's list gives a default-constructed, nil value.
    foundation::Value value(std::uint64_t f, std::uint64_t i) const {
        auto it = fields.find(f);
        if (it == fields.end() || i >= it->second.size())
            return {};
        return it->second[i];
    }
    // The values of the range that the field's list has: a short list gives a short answer.
    Values slice(std::uint64_t f, NSRange r) const {
        Values out;
        auto it = fields.find(f);
        // Stops at whichever comes first: the range end or the end of the field's list.
        for (std::uint64_t i = r.location; it != fields.end() && i < r.end() && i < it->second.size(); ++i)
            out.push_back(it->second[i]);
        return out;
    }
    // An index past the labels list gives nil.
    std::shared_ptr<CPTLayer> label(std::uint64_t i) const { return i < labels.size() ? labels[i] : nullptr; }

  private:
    // Per-field storage behind the spans the doubles operation answers.
    std::map<std::uint64_t, std::vector<double>> doubles_;
};

using FakeDataSource = FakeSource<>;

// Doubles as boxed numbers.
inline foundation::Value::Array numbers(std::initializer_list<double> values) {
    foundation::Value::Array out;
    for (double v : values) {
        // NaN marks a missing value: it becomes a nil entry rather than a boxed NaN.
        if (std::isnan(v))
            out.emplace_back();
        else
            out.emplace_back(v);
    }
    return out;
}

// A plot of two fields, x (0) and y (1), fetched field by field unless all come at once; labels sit at
// (x, y) displaced by the label offset upwards.
class FieldPlot : public CPTPlot {
  public:
    const char* className() const override { return "FieldPlot"; }
    std::uint64_t numberOfFields() const override { return 2; }
    std::vector<std::uint64_t> fieldIdentifiers() const override { return {0, 1}; }
    std::vector<std::uint64_t> fieldIdentifiersForCoordinate(CPTCoordinate c) const override {
        if (c == CPTCoordinateX)
            return {0};
        if (c == CPTCoordinateY)
            return {1};
        return {};
    }
    std::uint64_t coordinateForFieldIdentifier(std::uint64_t f) const override {
        // Answers the field number itself as the coordinate, matching the field lists per
        // coordinate above; any other field gives notFound.
        return f <= 1 ? f : foundation::notFound;
    }
    void reloadPlotDataInIndexRange(NSRange r) override {
        // Loading all fields at once comes first; only when that does not succeed and a data
        // source exists is each field fetched and cached separately, starting at the range's
        // location.
        if (loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(r) || !dataSource())
            return;
        for (std::uint64_t f : {0, 1})
            cacheNumbers(numbersFromDataSourceForField(f, r), f, r.location);
    }
    void positionLabelAnnotation(CPTPlotSpaceAnnotation& label, std::uint64_t idx) override {
        // A field with nothing cached anchors at a nil value instead of leaving the anchor unset.
        label.setAnchorPlotPoint(
            std::vector<foundation::Value>{cachedNumberForField(0, idx).value_or(foundation::Value()),
                                           cachedNumberForField(1, idx).value_or(foundation::Value())});
        label.setDisplacement({0, labelOffset()});
    }
};
