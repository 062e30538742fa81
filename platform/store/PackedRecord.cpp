// The packed records' format: a record's ids as runs of varints and its texts, written whole by
// PackedRecordWriter and read back by decodePackedRecord.
#include "platform/store/PackedTable.h"
#include "platform/store/PackedTableParts.h"

#include <cassert>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// ---------------------------------------------------------------------------------------------------
// Codec

void appendVarint(std::string& out, uint64_t v) {
    // Unsigned LEB128: seven bits at a time from the lowest, with the high bit set on every byte
    // but the last. 300 becomes 0xAC 0x02: 300 & 0x7f is 0x2C, 0xAC with the flag, and 300 >> 7 is
    // 2.
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

namespace {

uint64_t zigzag(int64_t v) {
    // Zigzag keeps small negative numbers short as varints: 0, -1, 1, -2 map to 0, 1, 2, 3. v >>
    // 63 is all ones for a negative v, so -1 gives 0x...FE ^ 0x...FF = 1.
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

} // namespace

size_t skipPackedTexts(std::string_view bytes, size_t at, uint64_t count) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    // Each text is a length varint v and then v - 1 bytes, with v = 0 standing for a null that has
    // no bytes; `at` must start on a length varint.
    for (; count > 0; --count) {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char b = s[at++];
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                break;
        }
        // "ab" is stored as 3 and then two bytes, so 2 are skipped; a null skips none.
        at += v > 0 ? v - 1 : 0;
    }
    return at;
}

void PackedRecordWriter::clear() {
    runs_.clear();
    texts_.clear();
    count_ = 0;
}

// The text goes to texts_ at once; the id either extends the last run or opens a new one. Ids 10,
// 12, 14 at positions 0, 1, 2 make one run {0, 3, 10, 2}: the second id fixes the step and the
// third matches 10 + 2 * 2. An id of 15 at position 3 then opens {3, 1, 15, 0}.
void PackedRecordWriter::add(int64_t position, int64_t id, const std::string_view* text) {
    assert(runs_.empty() || position >= runs_.back().position + runs_.back().count);
    ++count_;
    if (!text) {
        appendVarint(texts_, 0);
    } else {
        appendVarint(texts_, text->size() + 1);
        texts_.append(text->data(), text->size());
    }
    if (!runs_.empty()) {
        Run& r = runs_.back();
        if (r.position + r.count == position) {
            // A one-object run takes any second id, so its step may be zero or negative.
            if (r.count == 1) {
                r.step = id - r.id;
                r.count = 2;
                return;
            }
            if (r.id + r.count * r.step == id) {
                ++r.count;
                return;
            }
        }
    }
    runs_.push_back({position, 1, id, 0});
}

void PackedRecordWriter::addRun(int64_t position, int64_t count, int64_t id, int64_t step,
                                std::string_view texts) {
    // An empty run adds nothing, not even texts.
    if (count <= 0)
        return;
    assert(runs_.empty() || position >= runs_.back().position + runs_.back().count);
    // The texts are appended as given; they must be `count` texts in the record's form.
    texts_.append(texts);
    count_ += static_cast<size_t>(count);
    // The runs `count` calls of add would leave: the first object may join the last run, and the others
    // go on with whichever run the one before them ended in.
    if (!runs_.empty()) {
        Run& r = runs_.back();
        if (r.position + r.count == position) {
            bool joined = false;
            if (r.count == 1) {
                r.step = id - r.id;
                r.count = 2;
                joined = true;
            } else if (r.id + r.count * r.step == id) {
                ++r.count;
                joined = true;
            }
            if (joined) {
                if (count == 1)
                    return;
                // The rest of the run continues the joined run only when the steps agree: {0, 2,
                // 10, 2} with addRun(2, 3, 14, 2) becomes {0, 5, 10, 2}.
                if (step == r.step) {
                    r.count += count - 1;
                    return;
                }
                // Otherwise the first object stays in the last run and the others start a new run
                // from the next position, just as add would start one with the second object.
                ++position;
                id += step;
                --count;
            }
        }
    }
    // A run of one keeps step 0, as add leaves it.
    runs_.push_back({position, count, id, count > 1 ? step : 0});
}

std::string PackedRecordWriter::ids() const {
    // Positions are relative to the record's first position; each gap to the previous run's end.
    std::string out;
    int64_t end = 0;
    for (const auto& r : runs_) {
        appendVarint(out, static_cast<uint64_t>(r.position - end));
        appendVarint(out, static_cast<uint64_t>(r.count));
        appendVarint(out, zigzag(r.id));
        appendVarint(out, zigzag(r.step));
        // Runs {0, 3, 10, 2} and {5, 1, 20, 0} give 0, 3, 20, 4 and then 2, 1, 40, 0, the second
        // gap being 5 - 3.
        end = r.position + r.count;
    }
    return out;
}

bool decodePackedRecord(int64_t first, std::string_view ids, std::string_view texts, int64_t runLength,
                        std::vector<PackedCell>& out) {
    // On false, `out` may still hold the cells decoded before the failure.
    out.clear();
    if (!validFirst(first, runLength))
        return false;
    const bool whole = walkIdRuns(ids, runLength, [&](const IdRun& r) {
        for (int64_t k = 0; k < r.count; ++k)
            out.push_back({first + r.at + k, r.firstId + k * r.step, false, {}});
        return true;
    });
    if (!whole)
        return false;
    // An empty `texts` with cells decodes the ids alone; with no cells the loop is skipped and the
    // record passes as holding nothing.
    if (texts.empty() && !out.empty())
        return true; // ids only
    auto* t = reinterpret_cast<const unsigned char*>(texts.data());
    auto* tend = t + texts.size();
    for (auto& c : out) {
        uint64_t v;
        if (!readVarint(t, tend, v))
            return false;
        if (v == 0) {
            c.null = true;
            continue;
        }
        // A text must lie wholly within the blob, since its view points into it.
        if (static_cast<uint64_t>(tend - t) < v - 1)
            return false;
        c.text = std::string_view(reinterpret_cast<const char*>(t), v - 1);
        t += v - 1;
    }
    // Bytes left after the last cell's text make the record invalid.
    return t == tend;
}

PositionOfId packedPositionOfId(int64_t first, std::string_view ids, int64_t runLength, int64_t wanted) {
    PositionOfId out;
    out.damaged = !validFirst(first, runLength) || !walkIdRuns(ids, runLength, [&](const IdRun& r) {
        const int64_t offset = wanted - r.firstId, s = r.step;
        // A run of step 0 matches only its first id, at its first position. With first id 10, step
        // 3 and 4 objects, 16 gives offset 6 and position first + r.at + 2, while 15 or 22 match
        // nothing.
        if (s == 0 ? offset == 0 : offset % s == 0 && offset / s >= 0 && offset / s < r.count) {
            out.position = first + r.at + (s == 0 ? 0 : offset / s);
            return false;
        }
        return true;
    });
    // A damaged record reports no position.
    if (out.damaged)
        out.position.reset();
    return out;
}

} // namespace store
