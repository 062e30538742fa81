// A 65,000-row x 20-column table imported into a workspace from an "xlsx" workbook and from an "xls"
// workbook against the same cells as delimited text, each as the Workspaces screen runs it (save and reset
// every 100 rows, statistics and type guess at the end). Targets: "xlsx" at most 2.4x, "xls" at most 2x.
// Then the "xlsx" import against its floor: what the import cannot do without, inflating the package's sheet
// and shared strings with ISA-L into memory and reading them with the lean XML scanner into handlers that
// do nothing. Bound: at most 4x; what the import adds to it, the cells' texts and their storing, costs
// about what the whole csv import does.
// Times are the process's processor time, steadier than wall-clock time on a shared machine, though a busy
// machine still moves single rounds by 10-15% either side (more for the system's share); so the variants
// run in turn, round after round, after one round untimed, and each ratio is the median of eleven rounds'
// own ratios, the xlsx one's quartiles printed beside it. Whole runs can still sit apart (on a virtual
// machine the workbook's one-thread scan may meet slower processors for a while than the delimited
// import's statistics, which spread over many): their quartiles show it.
// The "xlsx" package is written here; the "xls" workbook by python3-xlwt when it is installed (else that
// ratio is skipped).
#include "bench/BenchImport.h"
#include "bench/BenchTiming.h"
#include "bench/BenchWorkspace.h"
#include "bench/ScratchFolder.h"
#include "import/FileImporter.h"
#include "import/SSZipArchive.h"
#include "model/Model.h"
#include "platform/store/Coordinator.h"

#include "import/XmlScanner.h"

#include <isa-l/igzip_lib.h>
#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 65000;
constexpr int kCols = 20;

// Column kinds: numbers, words and dates in turn. Dates are serials in the workbooks and the importer's
// date text in the delimited file.
int kind(int col) {
    return col % 3;
}
std::string number(int row, int col) {
    return std::to_string(row * 7 % 1000) + "." + std::to_string(col % 10);
}
std::string word(int row) {
    return "category " + std::to_string(row % 17);
}
int serial(int row) {
    return 43831 + row % 365;
}

std::string dateText(int s) {
    // 1900 system: days from 1899-12-30.
    const std::time_t t = static_cast<std::time_t>(s - 25569) * 86400;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%02d/%02d/%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return out;
}

void writeCsv(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int c = 0; c < kCols; ++c)
        std::fprintf(f, "%sv%d", c ? "," : "", c + 1);
    std::fputc('\n', f);
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            const std::string text = kind(c) == 0   ? number(r, c)
                                     : kind(c) == 1 ? word(r)
                                                    : dateText(serial(r));
            std::fprintf(f, "%s%s", c ? "," : "", text.c_str());
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
}

// As spreadsheet writers do: words in the shared-string table, dates with a date style.
void writeXlsx(const std::string& path) {
    std::string sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    sheet += "<dimension ref=\"A1:T" + std::to_string(kRows + 1) + "\"/><sheetData>";
    auto col = [](int c) { return std::string(1, static_cast<char>('A' + c)); };
    sheet += "<row r=\"1\">";
    for (int c = 0; c < kCols; ++c)
        sheet += "<c r=\"" + col(c) + "1\" t=\"s\"><v>" + std::to_string(17 + c) + "</v></c>";
    sheet += "</row>";
    for (int r = 1; r <= kRows; ++r) {
        const std::string rr = std::to_string(r + 1);
        sheet += "<row r=\"" + rr + "\">";
        for (int c = 0; c < kCols; ++c) {
            const std::string ref = col(c) + rr;
            if (kind(c) == 0)
                sheet += "<c r=\"" + ref + "\"><v>" + number(r, c) + "</v></c>";
            else if (kind(c) == 1)
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(r % 17) + "</v></c>";
            else
                sheet += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(serial(r)) + "</v></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    std::string shared = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (int i = 0; i < 17; ++i)
        shared += "<si><t>category " + std::to_string(i) + "</t></si>";
    for (int c = 0; c < kCols; ++c)
        shared += "<si><t>v" + std::to_string(c + 1) + "</t></si>";
    shared += "</sst>";
    SSZipArchive zip(path);
    zip.open();
    zip.writeData(
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
        R"(</Relationships>)",
        "xl/_rels/workbook.xml.rels", std::nullopt);
    zip.writeData(
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)",
        "xl/workbook.xml", std::nullopt);
    zip.writeData(R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                  R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)",
                  "xl/styles.xml", std::nullopt);
    zip.writeData(shared, "xl/sharedStrings.xml", std::nullopt);
    zip.writeData(sheet, "xl/worksheets/sheet1.xml", std::nullopt);
    zip.close();
}

bool writeXls(const std::string& path) {
    const std::string script = path + ".py";
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fprintf(f,
                 "import xlwt\n"
                 "wb = xlwt.Workbook(); ws = wb.add_sheet('Data')\n"
                 "day = xlwt.easyxf(num_format_str='M/D/YY')\n"
                 "for c in range(%d): ws.write(0, c, 'v%%d' %% (c + 1))\n"
                 "for r in range(1, %d):\n"
                 "    for c in range(%d):\n"
                 "        k = c %% 3\n"
                 "        if k == 0: ws.write(r, c, float('%%d.%%d' %% (r * 7 %% 1000, c %% 10)))\n"
                 "        elif k == 1: ws.write(r, c, 'category %%d' %% (r %% 17))\n"
                 "        else: ws.write(r, c, 43831 + r %% 365, day)\n"
                 "wb.save('%s')\n",
                 kCols, kRows + 1, kCols, path.c_str());
    std::fclose(f);
    const std::string command = "/usr/bin/python3 " + script + " 2>/dev/null";
    return std::system(command.c_str()) == 0 && fs::exists(path);
}

using benchimport::ScreenLikeDelegate;

// What no reader of the package can avoid: inflating the entries it must read (with ISA-L, as the import
// does, into memory) and reading their XML (with the import's lean scanner, its handlers doing nothing).
class NoHandler final : public XmlScanner::Handler {
  public:
    void startElement(std::string_view, std::string_view, std::span<const XmlScanner::Attribute>) override {}
    void endElement(std::string_view, std::string_view) override {}
    void characters(const char*, std::size_t) override {}
};

void readFloor(const std::string& xlsx) {
    unzFile zip = unzOpen64(xlsx.c_str());
    for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        unz_file_info64 info{};
        int method = 0, level = 0;
        if (!zip || unzLocateFile(zip, part, 1) != UNZ_OK ||
            unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) {
            std::fprintf(stderr, "cannot read %s of %s\n", part, xlsx.c_str());
            std::exit(1);
        }
        std::string text(info.uncompressed_size, '\0');
        std::vector<char> packed(1 << 16);
        inflate_state state;
        isal_inflate_init(&state);
        state.next_out = reinterpret_cast<uint8_t*>(text.data());
        state.avail_out = static_cast<uint32_t>(text.size());
        while (state.block_state != ISAL_BLOCK_FINISH) {
            const int got = unzReadCurrentFile(zip, packed.data(), static_cast<unsigned>(packed.size()));
            state.next_in = reinterpret_cast<uint8_t*>(packed.data());
            state.avail_in = static_cast<uint32_t>(std::max(got, 0));
            if (got <= 0 || isal_inflate(&state) != ISAL_DECOMP_OK) {
                std::fprintf(stderr, "cannot inflate %s of %s\n", part, xlsx.c_str());
                std::exit(1);
            }
        }
        unzCloseCurrentFile(zip);
        NoHandler handler;
        if (XmlScanner(text, handler, '|').run() != XmlScanner::Result::Done) {
            std::fprintf(stderr, "cannot scan %s of %s\n", part, xlsx.c_str());
            std::exit(1);
        }
    }
    unzClose(zip);
}

// One import as the Workspaces screen runs it, into a new workspace; the row and column counts checked.
void importFile(const std::string& file, const std::string& workspace) {
    fs::remove(workspace);
    const auto opened = benchworkspace::openModel(workspace);
    Model& model = *opened;
    model.setWritesWithoutSync(true);
    ScreenLikeDelegate delegate(model);
    FileImporter importer;
    importer.setModel(&model);
    importer.setDelegate(&delegate);
    importer.createWorkspaceFromText(file, true, 0, U',', ".");
    if (delegate.code != -1 || model.countRows() != static_cast<std::uint64_t>(kRows) ||
        model.countColumns() != static_cast<std::uint64_t>(kCols)) {
        std::fprintf(stderr, "import of %s failed (code %d)\n", file.c_str(), delegate.code);
        std::exit(1);
    }
}

} // namespace

int main() {
    const benchfiles::ScratchFolder folder("workbook");
    // The importer's log lines (one per 100 rows) would drown the figures.
    const int null = ::open("/dev/null", O_WRONLY);
    const int saved = dup(2);
    const std::string csv = folder.file("t.csv"), xlsx = folder.file("t.xlsx"), xls = folder.file("t.xls");
    writeCsv(csv);
    writeXlsx(xlsx);
    const bool haveXls = writeXls(xls);
    dup2(null, 2);
    constexpr int kRounds = 11;
    std::vector<std::function<void()>> variants = {
        [&] { importFile(csv, folder.file("c.ov")); },
        [&] { importFile(xlsx, folder.file("x.ov")); },
        [&] { readFloor(xlsx); },
    };
    if (haveXls)
        variants.push_back([&] { importFile(xls, folder.file("s.ov")); });
    for (const auto& variant : variants)
        variant();
    const auto t = benchtiming::processorSecondsByRound(kRounds, variants);
    dup2(saved, 2);
    using benchtiming::median;
    // The spread of the rounds' ratios of variant a to variant b.
    auto ratio = [&](std::size_t a, std::size_t b) {
        std::vector<double> r;
        for (int round = 0; round < kRounds; ++round)
            r.push_back(t[a][static_cast<std::size_t>(round)] / t[b][static_cast<std::size_t>(round)]);
        return benchtiming::spreadOf(r);
    };
    const auto xlsxToCsv = ratio(1, 0), xlsxToFloor = ratio(1, 2);
    std::printf(
        "workbook import, %d rows x %d columns, into a workspace (processor time, median of %d rounds)\n",
        kRows, kCols, kRounds);
    std::printf("  csv  %.2f s\n", median(t[0]));
    std::printf("  xlsx %.2f s  ratio %.2fx the csv (target <= 2.4x)\n", median(t[1]), xlsxToCsv.median);
    std::printf("  (xlsx to csv per round: quartiles %.2fx to %.2fx)\n", xlsxToCsv.lowQuartile,
                xlsxToCsv.highQuartile);
    std::printf("  xlsx floor %.2f s (ISA-L inflating the sheet and shared strings, the lean scan into empty "
                "handlers)\n",
                median(t[2]));
    std::printf("  xlsx ratio %.2fx its floor (bound <= 4x)\n", xlsxToFloor.median);
    if (haveXls)
        std::printf("  xls  %.2f s  ratio %.2fx (target <= 2x)\n", median(t[3]), ratio(3, 0).median);
    else
        std::printf("  xls  skipped: python3-xlwt is not installed to write the workbook\n");
    return 0;
}
