// The plot's data cache: fetching from the data source in the order of its operations, normalising
// every answer to doubles or decimals, caching whole fields and blocks of records, category strings as
// indexes, per-record object lists, insertion and deletion in place, and reading values back.
#include "plot/graph/CPTPlot.h"

#include "platform/foundation/FiniteExtent.h"
#include "plot/foundation/CPTException.h"
#include "plot/foundation/CPTUtilities.h"
#include "plot/graph/CPTPlotSpace.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

using foundation::Decimal;
using foundation::Value;

namespace {

// Missing values in the sample type: NaN for floating and decimal samples, 0 for integers.
void fillMissing(std::uint8_t* p, CPTNumericDataType type, std::uint64_t count) {
    // Each sample is written whole with memcpy, so p need not be aligned for its type. A floating
    // or decimal type of any other width takes the zero fill below.
    const std::uint64_t size = type.sampleBytes;
    if (type.dataTypeFormat == CPTFloatingPointDataType && size == 8) {
        for (std::uint64_t k = 0; k < count; ++k)
            std::memcpy(p + k * size, &CPTNaN, size);
    } else if (type.dataTypeFormat == CPTFloatingPointDataType && size == 4) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (std::uint64_t k = 0; k < count; ++k)
            std::memcpy(p + k * size, &nan, size);
    } else if (type.dataTypeFormat == CPTDecimalDataType && size == sizeof(Decimal)) {
        const Decimal nan = Decimal::notANumber();
        for (std::uint64_t k = 0; k < count; ++k)
            std::memcpy(p + k * size, &nan, size);
    } else {
        // Integers and every other width get all-zero bytes over the count samples.
        std::memset(p, 0, count * size);
    }
}

// One dimension of n samples; the samples it gains are missing values.
void resizeSamples(CPTMutableNumericData& data, std::uint64_t n) {
    // The old count is read before setShape changes it, so only the added tail is filled. For
    // example, going from 3 to 5 samples fills samples 3 and 4 with missing values, while
    // shrinking just drops the tail.
    const std::uint64_t old = data.numberOfSamples();
    data.setShape({n});
    if (n > old)
        fillMissing(data.mutableBytes() + old * data.sampleBytes(), data.dataType(), n - old);
}

// Only a null Value or a null numeric-data pointer counts as nil. Bytes are never nil, even when
// empty, and an empty array is not nil either.
bool isNil(const CPTPlotNumbers& numbers) {
    if (const auto* v = std::get_if<Value>(&numbers))
        return v->isNull();
    if (const auto* d = std::get_if<std::shared_ptr<CPTNumericData>>(&numbers))
        return !*d;
    return false;
}

// The pointer addresses the array inside numbers and is only valid while numbers lives unchanged.
const Value::Array* arrayOf(const CPTPlotNumbers& numbers) {
    const auto* v = std::get_if<Value>(&numbers);
    return v && v->kind() == Value::Kind::Array ? &v->array() : nullptr;
}

// An absent field counts as zero samples, so callers can take a minimum without a null check.
std::uint64_t samplesOf(const CPTNumericData* data) {
    return data ? data->numberOfSamples() : 0;
}

// When samplePointer gives no pointer the result is NaN. Otherwise decimals are converted, 8-byte
// floats are read as they are and 4-byte floats are widened. memcpy avoids any alignment demand on
// the sample bytes.
double readDouble(const CPTNumericData& data, std::uint64_t idx) {
    const void* p = data.samplePointer(idx);
    if (!p)
        return CPTNaN;
    if (data.dataTypeFormat() == CPTDecimalDataType && data.sampleBytes() == sizeof(Decimal)) {
        Decimal d;
        std::memcpy(&d, p, sizeof d);
        return CPTDecimalToDouble(d);
    }
    if (data.dataTypeFormat() == CPTFloatingPointDataType && data.sampleBytes() == 8) {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    if (data.dataTypeFormat() == CPTFloatingPointDataType && data.sampleBytes() == 4) {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    throw CPTException(CPTExceptionName, "Unsupported data type format");
}

// A decimal sample is returned unchanged. Floating samples of any width go through readDouble, so
// a width other than 4 or 8 throws there with the same message.
Decimal readDecimal(const CPTNumericData& data, std::uint64_t idx) {
    const void* p = data.samplePointer(idx);
    if (!p)
        return CPTDecimalNotANumber();
    if (data.dataTypeFormat() == CPTDecimalDataType && data.sampleBytes() == sizeof(Decimal)) {
        Decimal d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    if (data.dataTypeFormat() == CPTFloatingPointDataType)
        return CPTDecimalFromDouble(readDouble(data, idx));
    throw CPTException(CPTExceptionName, "Unsupported data type format");
}

} // namespace

// --- cache types

CPTNumericDataType CPTPlot::doubleDataType() {
    // The function-local static is built once, with thread-safe initialisation, in the host's byte
    // order.
    static const CPTNumericDataType type =
        CPTNumericDataTypeMake(CPTFloatingPointDataType, sizeof(double), CFByteOrderGetCurrent());
    return type;
}

CPTNumericDataType CPTPlot::decimalDataType() {
    static const CPTNumericDataType type =
        CPTNumericDataTypeMake(CPTDecimalDataType, sizeof(Decimal), CFByteOrderGetCurrent());
    return type;
}

// Explicit precision answers directly.
bool CPTPlot::doublePrecisionCache() const {
    switch (cachePrecision_) {
    case CPTPlotCachePrecisionDouble:
        return true;
    case CPTPlotCachePrecisionDecimal:
        return false;
    default:
        // Under automatic precision an empty cache answers false. Otherwise the type of the lowest
        // field identifier decides, since std::map is ordered by key.
        if (cachedNumbers_.empty())
            return false;
        return CPTNumericDataTypeEqual(cachedNumbers_.begin()->second->dataType(), doubleDataType());
    }
}

// Under automatic precision an empty cache targets decimals, and a cache whose first field holds
// doubles targets doubles.
CPTNumericDataType CPTPlot::targetDataType() const {
    switch (cachePrecision_) {
    case CPTPlotCachePrecisionDecimal:
        return decimalDataType();
    case CPTPlotCachePrecisionDouble:
        return doubleDataType();
    default:
        return doublePrecisionCache() ? doubleDataType() : decimalDataType();
    }
}

// Setting the same precision does nothing. Switching to automatic leaves the cached fields in
// whatever type they hold.
void CPTPlot::setCachePrecision(CPTPlotCachePrecision precision) {
    if (precision == cachePrecision_)
        return;
    cachePrecision_ = precision;
    if (precision == CPTPlotCachePrecisionDecimal)
        setCachedDataType(decimalDataType());
    else if (precision == CPTPlotCachePrecisionDouble)
        setCachedDataType(doubleDataType());
}

// The stored extents are dropped because they were measured on the old bytes. Fields already of
// the new type are left untouched.
void CPTPlot::setCachedDataType(CPTNumericDataType newDataType) {
    fieldExtents_.clear();
    for (auto& [field, data] : cachedNumbers_)
        if (!CPTNumericDataTypeEqual(data->dataType(), newDataType))
            data->setDataType(newDataType);
}

// --- fetching

bool CPTPlot::loadNumbersForAllFieldsFromDataSourceInRecordIndexRange(NSRange indexRange) {
    auto source = dataSource();
    if (!source)
        return false;
    // A nullopt means the source does not answer this operation, while an answered null pointer
    // means no data. Both return false, as does data that is not 2-D with at least one field.
    std::optional<std::shared_ptr<CPTNumericData>> answer =
        source->dataForPlotRecordIndexRange(*this, indexRange);
    if (!answer)
        return false;
    std::shared_ptr<CPTNumericData> data = *answer;
    if (!data || data->numberOfSamples() == 0 || data->numberOfDimensions() != 2 || data->shape()[1] == 0)
        return false;
    // The conversion works on a mutable copy, so the source's own data is not altered.
    const CPTNumericDataType type = targetDataType();
    if (!CPTNumericDataTypeEqual(data->dataType(), type)) {
        auto converted = data->mutableCopy();
        converted->setDataType(type);
        data = converted;
    }
    // Any other data order is not split, and nothing is cached.
    if (data->dataOrder() != CPTDataOrderRowsFirst && data->dataOrder() != CPTDataOrderColumnsFirst)
        return false;
    const std::uint64_t records = data->shape()[0];
    const std::uint64_t fields = data->shape()[1];
    const std::uint64_t size = type.sampleBytes;
    for (std::uint64_t c = 0; c < fields; ++c) {
        CPTNumericData::Bytes column(records * size);
        for (std::uint64_t r = 0; r < records; ++r) {
            // Example with shape {3, 2}: record 1 of field 1 is sample 1*2+1 = 3 when rows come
            // first and 1*3+1 = 4 when columns come first.
            const std::uint64_t sample =
                data->dataOrder() == CPTDataOrderColumnsFirst ? c * records + r : r * fields + c;
            std::memcpy(column.data() + r * size, data->bytes() + sample * size, size);
        }
        // The column index is used as the field identifier. Each column goes in as a block at the
        // range's start, and that call also clears extents and relabels those records.
        cacheNumbers(CPTMutableNumericData::numericDataWithData(std::move(column), type), c,
                     indexRange.location);
    }
    return true;
}

// The operations are tried in a fixed order: whole data, a block of doubles, a number array, then
// per-record doubles and per-record numbers. Every answer is fitted to the range's length.
CPTPlotNumbers CPTPlot::numbersFromDataSourceForField(std::uint64_t fieldEnum, NSRange indexRange) {
    auto source = dataSource();
    if (!source)
        return Value(Value::Array{});
    const std::uint64_t length = indexRange.end() - indexRange.location;
    if (auto answer = source->dataForPlot(*this, fieldEnum, indexRange))
        return fittedToLength(std::move(*answer), length);
    if (auto doubles = source->doublesForPlot(*this, fieldEnum, indexRange)) {
        // Nothing behind the answer is no data rather than a read of nowhere.
        if (!doubles->data())
            return Value();
        // Example: with a length of 5 and 3 doubles given, 24 bytes are copied, the buffer grows
        // to 40 bytes, and samples 3 and 4 become NaN.
        const std::uint64_t given = std::min<std::uint64_t>(length, doubles->size());
        const auto* from = reinterpret_cast<const std::uint8_t*>(doubles->data());
        CPTNumericData::Bytes bytes(from, from + given * sizeof(double));
        bytes.resize(length * sizeof(double));
        fillMissing(bytes.data() + given * sizeof(double), doubleDataType(), length - given);
        return bytes;
    }
    if (auto numbers = source->numbersForPlot(*this, fieldEnum, indexRange))
        return fittedToLength(std::move(*numbers), length);
    // An empty range returns an empty array before any per-record operation is asked about a
    // record that does not exist.
    if (length == 0)
        return Value(Value::Array{});
    // A per-record operation shows whether it is implemented by its answer for the first record.
    if (auto first = source->doubleForPlot(*this, fieldEnum, indexRange.location)) {
        CPTNumericData::Bytes bytes(length * sizeof(double));
        for (std::uint64_t k = 0; k < length; ++k) {
            // After the first record, a record the source leaves unanswered becomes NaN.
            const double v =
                k == 0 ? *first
                       : source->doubleForPlot(*this, fieldEnum, indexRange.location + k).value_or(CPTNaN);
            std::memcpy(bytes.data() + k * sizeof(double), &v, sizeof v);
        }
        return bytes;
    }
    // Per-record numbers are kept as Values. A record the source leaves unanswered becomes a null
    // Value.
    if (auto first = source->numberForPlot(*this, fieldEnum, indexRange.location)) {
        Value::Array array;
        array.reserve(length);
        array.push_back(std::move(*first));
        for (std::uint64_t k = 1; k < length; ++k)
            array.push_back(
                source->numberForPlot(*this, fieldEnum, indexRange.location + k).value_or(Value()));
        return Value(std::move(array));
    }
    // When no operation answers, the result is length copies of a default-constructed Decimal.
    // Because the first element is a decimal, numericDataForNumbers then types the field as
    // decimals.
    return Value(Value::Array(length, Value(Decimal())));
}

// A Value that is not an array, such as null, is returned as is. An array of the wrong size is
// resized, and any added entries are default Values.
CPTPlotNumbers CPTPlot::fittedToLength(CPTPlotNumbers numbers, std::uint64_t length) const {
    if (auto* v = std::get_if<Value>(&numbers)) {
        if (v->kind() != Value::Kind::Array || v->array().size() == length)
            return numbers;
        Value::Array array = v->array();
        array.resize(length);
        return Value(std::move(array));
    }
    // Only whole doubles count toward what was given. Example: 20 bytes fitted to 4 records gives
    // 2, the buffer grows to 32 bytes and samples 2 and 3 are set to NaN, overwriting the 4 stray
    // bytes.
    if (auto* bytes = std::get_if<CPTNumericData::Bytes>(&numbers)) {
        const std::uint64_t given = std::min<std::uint64_t>(length, bytes->size() / sizeof(double));
        bytes->resize(length * sizeof(double));
        fillMissing(bytes->data() + given * sizeof(double), doubleDataType(), length - given);
        return numbers;
    }
    // Numeric data is fitted on a mutable copy through resizeSamples, which sets a single
    // dimension of length samples and pads the tail with missing values.
    auto& data = std::get<std::shared_ptr<CPTNumericData>>(numbers);
    if (!data || data->numberOfSamples() == length || data->sampleBytes() == 0)
        return numbers;
    auto fitted = data->mutableCopy();
    resizeSamples(*fitted, length);
    return std::shared_ptr<CPTNumericData>(fitted);
}

// The result is always one of the two cache types, or null for nil.
std::shared_ptr<CPTMutableNumericData> CPTPlot::numericDataForNumbers(CPTPlotNumbers numbers) const {
    if (isNil(numbers))
        return nullptr;
    if (const auto* d = std::get_if<std::shared_ptr<CPTNumericData>>(&numbers)) {
        // Numeric data is copied, and any type other than the decimal or double cache type, such
        // as integers or 4-byte floats, is converted to doubles.
        auto data = (*d)->mutableCopy();
        if (!CPTNumericDataTypeEqual(data->dataType(), decimalDataType()) &&
            !CPTNumericDataTypeEqual(data->dataType(), doubleDataType()))
            data->setDataType(doubleDataType());
        return data;
    }
    if (auto* bytes = std::get_if<CPTNumericData::Bytes>(&numbers)) {
        // A trailing partial double is dropped. For example, 20 bytes become 16 bytes, which is 2
        // samples.
        bytes->resize(bytes->size() / sizeof(double) * sizeof(double));
        return CPTMutableNumericData::numericDataWithData(std::move(*bytes), doubleDataType());
    }
    const Value::Array* array = arrayOf(numbers);
    if (!array)
        throw CPTException(CPTExceptionName, "Unsupported number array format");
    // The first element alone picks the type, so a mixed array is converted as decimals only when
    // it starts with a decimal.
    const bool decimals = !array->empty() && array->front().kind() == Value::Kind::Decimal;
    return CPTMutableNumericData::numericDataWithArray(*array,
                                                       decimals ? decimalDataType() : doubleDataType());
}

// --- caching

CPTScaleType CPTPlot::scaleTypeOfField(std::uint64_t fieldEnum) const {
    // Without a plot space every field is treated as linear. Otherwise the scale comes from the
    // plot space for the field's coordinate.
    if (!plotSpace_)
        return CPTScaleTypeLinear;
    return plotSpace_->scaleTypeForCoordinate(
        static_cast<CPTCoordinate>(coordinateForFieldIdentifier(fieldEnum)));
}

// With add set, every string is registered first, so the lookup loop finds all of them. Without
// it, strings the space does not already know become missing values.
std::shared_ptr<CPTMutableNumericData> CPTPlot::categoryIndexes(const Value::Array& categories,
                                                                CPTCoordinate coordinate, bool add) {
    if (add)
        for (const Value& c : categories)
            if (c.kind() == Value::Kind::String)
                plotSpace_->addCategory(c.string(), coordinate);
    // Anything but a known category string is a missing value.
    Value::Array indexes;
    indexes.reserve(categories.size());
    for (const Value& c : categories) {
        const std::uint64_t idx = c.kind() == Value::Kind::String
                                      ? plotSpace_->indexOfCategory(c.string(), coordinate)
                                      : foundation::notFound;
        if (idx == foundation::notFound)
            indexes.emplace_back();
        else
            indexes.emplace_back(idx);
    }
    // Indexes are decimals only under explicit decimal precision. Automatic precision stores them
    // as doubles.
    const CPTNumericDataType type =
        cachePrecision_ == CPTPlotCachePrecisionDecimal ? decimalDataType() : doubleDataType();
    return CPTMutableNumericData::numericDataWithArray(indexes, type);
}

// A nil value removes the field and sets the record count to 0.
void CPTPlot::cacheNumbers(CPTPlotNumbers numbers, std::uint64_t fieldEnum) {
    fieldExtents_.clear();
    if (isNil(numbers)) {
        cachedNumbers_.erase(fieldEnum);
        cachedDataCount_ = 0;
    } else {
        // Linear and log scales convert the numbers. A category scale maps strings to indexes. Any
        // other scale leaves the field untouched but still relabels and redraws.
        const CPTScaleType scale = scaleTypeOfField(fieldEnum);
        const auto coordinate = static_cast<CPTCoordinate>(coordinateForFieldIdentifier(fieldEnum));
        switch (scale) {
        case CPTScaleTypeLinear:
        case CPTScaleTypeLog:
        case CPTScaleTypeLogModulus: {
            auto data = numericDataForNumbers(std::move(numbers));
            // An empty answer removes the field, yet the record count still becomes 0.
            if (data->numberOfSamples() > 0)
                cachedNumbers_[fieldEnum] = data;
            else
                cachedNumbers_.erase(fieldEnum);
            cachedDataCount_ = data->numberOfSamples();
            // Under automatic precision every other field is converted to this field's type, so
            // the whole cache follows the latest field's type.
            if (cachePrecision_ == CPTPlotCachePrecisionDecimal)
                setCachedDataType(decimalDataType());
            else if (cachePrecision_ == CPTPlotCachePrecisionDouble)
                setCachedDataType(doubleDataType());
            else
                setCachedDataType(data->dataType());
            break;
        }
        // A non-array value, or a missing plot space, removes the field without changing the
        // record count.
        case CPTScaleTypeCategory: {
            const Value::Array* array = arrayOf(numbers);
            if (!array || !plotSpace_) {
                cachedNumbers_.erase(fieldEnum);
                break;
            }
            std::vector<std::string> names;
            for (const Value& c : *array)
                if (c.kind() == Value::Kind::String)
                    names.push_back(c.string());
            // The strings replace the coordinate's categories in order, so the lookup below
            // without add finds every one of them.
            plotSpace_->setCategories(names, coordinate);
            if (array->empty()) {
                cachedNumbers_.erase(fieldEnum);
                break;
            }
            cachedNumbers_[fieldEnum] = categoryIndexes(*array, coordinate, false);
            cachedDataCount_ = array->size();
            break;
        }
        default:
            break;
        }
    }
    // Every path, removal included, marks all labels for rebuilding and redraws.
    setNeedsRelabel(true);
    setNeedsDisplay();
}

// A nil value changes nothing apart from dropping the stored extents.
void CPTPlot::cacheNumbers(CPTPlotNumbers numbers, std::uint64_t fieldEnum, std::uint64_t idx) {
    fieldExtents_.clear();
    if (isNil(numbers))
        return;
    const CPTScaleType scale = scaleTypeOfField(fieldEnum);
    std::shared_ptr<CPTMutableNumericData> block;
    switch (scale) {
    // A block of categories appends any new strings to the space's categories instead of replacing
    // them.
    case CPTScaleTypeCategory:
        if (const Value::Array* array = arrayOf(numbers); array && !array->empty() && plotSpace_)
            block = categoryIndexes(
                *array, static_cast<CPTCoordinate>(coordinateForFieldIdentifier(fieldEnum)), true);
        break;
    case CPTScaleTypeLinear:
    case CPTScaleTypeLog:
    case CPTScaleTypeLogModulus:
        // Under explicit precision both the cache and the block are converted. Under automatic
        // precision the cache follows the block's type, so the block and the field agree before
        // the copy.
        block = numericDataForNumbers(std::move(numbers));
        if (block->numberOfSamples() > 0) {
            if (cachePrecision_ == CPTPlotCachePrecisionDecimal) {
                setCachedDataType(decimalDataType());
                block->setDataType(decimalDataType());
            } else if (cachePrecision_ == CPTPlotCachePrecisionDouble) {
                setCachedDataType(doubleDataType());
                block->setDataType(doubleDataType());
            } else {
                setCachedDataType(block->dataType());
            }
        }
        break;
    // An unsupported scale removes the field and redraws without relabelling.
    default:
        cachedNumbers_.erase(fieldEnum);
        setNeedsDisplay();
        return;
    }

    // A null or empty block writes nothing and only redraws.
    if (block && block->numberOfSamples() > 0) {
        auto& field = cachedNumbers_[fieldEnum];
        // The size comes from the data source on each call, not from cachedDataCount_, and the
        // field is sized to it.
        const std::uint64_t n = numberOfRecords();
        // This shortcut only applies when the field does not exist yet and the block covers every
        // record.
        if (!field && idx == 0 && block->numberOfSamples() == n) {
            // A new field of every record at once is the block itself (made here, so no one else's).
            field = std::move(block);
            cachedDataCount_ = n;
            relabelIndexRange(NSMakeRange(0, n));
            setNeedsDisplay();
            return;
        }
        // A new field starts empty in the block's type and is then grown to n with missing values.
        if (!field)
            field = CPTMutableNumericData::numericDataWithData({}, block->dataType());
        // Bytes are copied sample for sample, so the block takes the field's type first.
        if (!CPTNumericDataTypeEqual(block->dataType(), field->dataType()))
            block->setDataType(field->dataType());
        // Resizing can also shrink the field when the source now reports fewer records than are
        // cached.
        resizeSamples(*field, n);
        cachedDataCount_ = n;
        // Example: with n = 10, idx = 8 and a block of 5, only 2 samples are written, at records 8
        // and 9. With idx at or beyond n the field is only resized.
        if (idx < n) {
            const std::uint64_t count = std::min(block->numberOfSamples(), n - idx);
            std::memcpy(field->mutableBytes() + idx * field->sampleBytes(), block->bytes(),
                        count * field->sampleBytes());
        }
        // The relabelled range takes the block's full length, even when part of it was not
        // written.
        relabelIndexRange(NSMakeRange(idx, block->numberOfSamples()));
    }
    setNeedsDisplay();
}

// Only ranges that start at record 0 are taken.
void CPTPlot::takeFiniteExtentsFromDataSource(std::initializer_list<std::uint64_t> fields,
                                              NSRange indexRange) {
    auto source = dataSource();
    // This must run after the fields are cached, because caching clears fieldExtents_.
    if (!source || indexRange.location != 0)
        return;
    for (std::uint64_t fieldEnum : fields) {
        auto data = cachedNumbersForField(fieldEnum);
        if (!data || data->numberOfSamples() != indexRange.length ||
            !CPTNumericDataTypeEqual(data->dataType(), doubleDataType()))
            continue;
        // The stored object, bytes pointer and sample count let plotRangeForField reuse the extent
        // while the field is unchanged. An extent with no finite values makes that range none.
        if (auto extent = source->finiteExtentForPlot(*this, fieldEnum, indexRange))
            fieldExtents_.insert_or_assign(fieldEnum,
                                           FieldExtent{data.get(), data->bytes(), indexRange.length,
                                                       extent->count > 0, extent->lo, extent->hi});
    }
}

// --- object lists

const CPTPlotObjectList* CPTPlot::cachedArrayForKey(std::string_view key) const {
    // The pointer addresses the map entry and is only valid until that key is removed.
    auto it = cachedArrays_.find(key);
    return it == cachedArrays_.end() ? nullptr : &it->second;
}

std::optional<CPTPlotObject> CPTPlot::cachedValueForKey(std::string_view key, std::uint64_t idx) const {
    const CPTPlotObjectList* list = cachedArrayForKey(key);
    if (!list || idx >= list->size())
        return std::nullopt;
    return (*list)[idx];
}

void CPTPlot::cacheArray(const CPTPlotObjectList& array, std::string_view key) {
    if (array.empty()) {
        if (auto it = cachedArrays_.find(key); it != cachedArrays_.end())
            cachedArrays_.erase(it);
    } else {
        cachedArrays_.insert_or_assign(std::string(key), array);
    }
    // The record count becomes the list's size even when the list is empty, and then it is 0.
    cachedDataCount_ = array.size();
}

// A longer list is never shrunk.
void CPTPlot::cacheArray(const CPTPlotObjectList& array, std::string_view key, std::uint64_t idx) {
    if (array.empty())
        return;
    const std::uint64_t n = numberOfRecords();
    auto it = cachedArrays_.find(key);
    if (it == cachedArrays_.end())
        it = cachedArrays_.emplace(std::string(key), CPTPlotObjectList()).first;
    CPTPlotObjectList& list = it->second;
    // Growing fills with default-constructed entries.
    if (list.size() < n)
        list.resize(n);
    cachedDataCount_ = n;
    // Writing stops at the list's size, which can exceed n when the list was already longer.
    for (std::uint64_t k = 0; k < array.size() && idx + k < list.size(); ++k)
        list[idx + k] = array[k];
}

// --- inserting and deleting

void CPTPlot::insertDataAtIndex(std::uint64_t idx, std::uint64_t count) {
    fieldExtents_.clear();
    // The index is checked before anything changes. An index equal to the count appends.
    if (idx > cachedDataCount_)
        throw CPTException(NSRangeException, std::string("-[") + className() +
                                                 " insertDataAtIndex:numberOfRecords:]: index " +
                                                 std::to_string(idx) + " beyond bounds [0 .. " +
                                                 std::to_string(cachedDataCount_) + "]");
    for (auto& [field, data] : cachedNumbers_) {
        const std::uint64_t size = data->sampleBytes();
        const std::uint64_t old = data->numberOfSamples();
        // Each field is clamped to its own sample count, so a shorter field gets its gap at its
        // end.
        const std::uint64_t at = std::min(idx, old);
        data->setShape({old + count});
        std::uint8_t* bytes = data->mutableBytes();
        // memmove is used because the ranges overlap. Example: 4 samples, inserting 2 at index 1
        // grows to 6, moves samples 1..3 to 3..5, and sets samples 1 and 2 as missing.
        std::memmove(bytes + (at + count) * size, bytes + at * size, (old - at) * size);
        fillMissing(bytes + at * size, data->dataType(), count);
    }
    // Object lists and label annotations get null entries at the same place, so indexes stay
    // aligned with the fields.
    for (auto& [key, list] : cachedArrays_) {
        const auto at = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(idx, list.size()));
        list.insert(list.begin() + at, count, CPTPlotObject());
    }
    if (labelAnnotations_) {
        const auto at = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(idx, labelAnnotations_->size()));
        labelAnnotations_->insert(labelAnnotations_->begin() + at, count, nullptr);
    }
    // The count grows before the reload, which fetches the new records into the gaps.
    cachedDataCount_ += count;
    reloadDataInIndexRange(NSMakeRange(idx, count));
}

void CPTPlot::deleteDataInIndexRange(NSRange indexRange) {
    fieldExtents_.clear();
    if (indexRange.end() > cachedDataCount_ || indexRange.end() - indexRange.location != indexRange.length)
        throw CPTException(NSRangeException,
                           std::string("-[") + className() + " deleteDataInIndexRange:]: range {" +
                               std::to_string(indexRange.location) + ", " +
                               std::to_string(indexRange.length) + "} beyond bounds [0 .. " +
                               std::to_string(cachedDataCount_) + "]");
    // Each field is clamped to its own sample count. Example: 6 samples and a range of {1, 2} give
    // from = 1 and to = 3; samples 3..5 move to 1..3, and the shape becomes 4.
    for (auto& [field, data] : cachedNumbers_) {
        const std::uint64_t size = data->sampleBytes();
        const std::uint64_t old = data->numberOfSamples();
        const std::uint64_t from = std::min(indexRange.location, old);
        const std::uint64_t to = std::min(indexRange.end(), old);
        std::uint8_t* bytes = data->mutableBytes();
        std::memmove(bytes + from * size, bytes + to * size, (old - to) * size);
        data->setShape({old - (to - from)});
    }
    // This clamps the range to each list's length, so a short list loses only what it has.
    auto eraseRange = [&](auto& list) {
        const std::uint64_t from = std::min<std::uint64_t>(indexRange.location, list.size());
        const std::uint64_t to = std::min<std::uint64_t>(indexRange.end(), list.size());
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(from),
                   list.begin() + static_cast<std::ptrdiff_t>(to));
    };
    for (auto& [key, list] : cachedArrays_)
        eraseRange(list);
    // The removed records' annotations are taken off the plot before their entries are erased, so
    // their labels go with them.
    if (labelAnnotations_) {
        for (std::uint64_t i = indexRange.location; i < indexRange.end() && i < labelAnnotations_->size();
             ++i)
            removeLabelAnnotation((*labelAnnotations_)[i]);
        eraseRange(*labelAnnotations_);
    }
    // The count drops by the full length. Nothing is fetched, since no new records remain.
    cachedDataCount_ -= indexRange.length;
    setNeedsDisplay();
}

// --- reading back

std::shared_ptr<CPTMutableNumericData> CPTPlot::cachedNumbersForField(std::uint64_t fieldEnum) const {
    // The cached object itself is shared, not a copy.
    auto it = cachedNumbers_.find(fieldEnum);
    return it == cachedNumbers_.end() ? nullptr : it->second;
}

// None is returned only for an absent field. Index handling is left to sampleValue.
std::optional<Value> CPTPlot::cachedNumberForField(std::uint64_t fieldEnum, std::uint64_t idx) const {
    auto data = cachedNumbersForField(fieldEnum);
    if (!data)
        return std::nullopt;
    return data->sampleValue(idx);
}

// An absent field or an index past the samples gives NaN. Decimals are converted to doubles.
double CPTPlot::cachedDoubleForField(std::uint64_t fieldEnum, std::uint64_t idx) const {
    auto data = cachedNumbersForField(fieldEnum);
    if (!data || idx >= data->numberOfSamples())
        return CPTNaN;
    return readDouble(*data, idx);
}

// Records past the field's samples stay NaN, and an absent field gives all NaN.
std::vector<double> CPTPlot::cachedDoublesForField(std::uint64_t fieldEnum, std::uint64_t count) const {
    std::vector<double> values(count, CPTNaN);
    auto data = cachedNumbersForField(fieldEnum);
    const std::uint64_t n = std::min(count, samplesOf(data.get()));
    // 8-byte floats are copied in one block. Any other type is read sample by sample, and an
    // unsupported type throws.
    if (n > 0 && data->dataTypeFormat() == CPTFloatingPointDataType &&
        data->sampleBytes() == sizeof(double)) {
        std::memcpy(values.data(), data->bytes(), n * sizeof(double));
        return values;
    }
    for (std::uint64_t i = 0; i < n; ++i)
        values[i] = readDouble(*data, i);
    return values;
}

// The span either borrows the cache's bytes and is only valid until the cache changes, or it shows
// scratch, which must outlive it.
std::span<const double> CPTPlot::cachedDoublesForField(std::uint64_t fieldEnum, std::uint64_t count,
                                                       std::vector<double>& scratch) const {
    auto data = cachedNumbersForField(fieldEnum);
    // Borrowing needs doubles covering count samples at an address aligned for double. A shorter
    // field goes through scratch with a NaN tail.
    if (count > 0 && samplesOf(data.get()) >= count && data->dataTypeFormat() == CPTFloatingPointDataType &&
        data->sampleBytes() == sizeof(double) &&
        reinterpret_cast<std::uintptr_t>(data->bytes()) % alignof(double) == 0)
        return {reinterpret_cast<const double*>(data->bytes()), count};
    scratch = cachedDoublesForField(fieldEnum, count);
    return scratch;
}

// An absent field or an index past the samples gives the decimal NaN.
NSDecimal CPTPlot::cachedDecimalForField(std::uint64_t fieldEnum, std::uint64_t idx) const {
    auto data = cachedNumbersForField(fieldEnum);
    if (!data || idx >= data->numberOfSamples())
        return CPTDecimalNotANumber();
    return readDecimal(*data, idx);
}

// Stale data is reloaded first, so the extent reflects the current source.
std::shared_ptr<CPTPlotRange> CPTPlot::plotRangeForField(std::uint64_t fieldEnum) {
    if (dataNeedsReloading_)
        reloadData();
    auto data = cachedNumbersForField(fieldEnum);
    const std::uint64_t n = samplesOf(data.get());
    if (n == 0)
        return nullptr;
    // The double path is taken under double precision, or under automatic precision when the first
    // field holds doubles.
    if (doublePrecisionCache()) {
        // A field's extent is measured once for the numbers cached: a chart fitted to its plots asks
        // for it again as it fits, places and labels them.
        auto known = fieldExtents_.find(fieldEnum);
        // A replaced object, a moved buffer or a changed count measures again. Every cache writer
        // also clears fieldExtents_.
        if (known == fieldExtents_.end() || known->second.data != data.get() ||
            known->second.bytes != data->bytes() || known->second.samples != n) {
            std::vector<double> scratch;
            // An infinite value has no place on an axis any more than a missing (NaN) one.
            const auto extent = foundation::finiteExtent(cachedDoublesForField(fieldEnum, n, scratch));
            known = fieldExtents_
                        .insert_or_assign(fieldEnum, FieldExtent{data.get(), data->bytes(), n,
                                                                 extent.count > 0, extent.lo, extent.hi})
                        .first;
        }
        const FieldExtent& extent = known->second;
        if (!extent.any)
            return nullptr;
        // The range's location is lo and its length is hi - lo. Example: samples 2, NaN, 7 and
        // infinity give a location of 2 and a length of 5.
        return CPTPlotRange::plotRangeWithLocation(Value(extent.lo), Value(extent.hi - extent.lo));
    }
    // Decimal path: NaN samples are skipped. Example: 3, NaN and -1 give lo = -1 and hi = 3.
    Decimal lo;
    Decimal hi;
    bool any = false;
    for (std::uint64_t i = 0; i < n; ++i) {
        const Decimal v = readDecimal(*data, i);
        if (v.isNaN())
            continue;
        if (!any || CPTDecimalIsLess(v, lo))
            lo = v;
        if (!any || CPTDecimalIsGreater(v, hi))
            hi = v;
        any = true;
    }
    if (!any)
        return nullptr;
    // Example: lo = -1 and hi = 3 give a range at -1 with a length of 4.
    return CPTPlotRange::plotRangeWithLocationDecimal(lo, CPTDecimalMinus(hi, lo));
}
