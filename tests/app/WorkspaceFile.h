// A workspace file made for a test on a Model of its own (the shared one is left alone): columns with
// their rows of texts, the statistics and types as an import leaves them; what such a file holds, read
// back the same way; and SQLite's check of a file.
#pragma once

#include "model/Model.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

// A Model of its own on the file.
inline void openWorkspaceFile(Model& m, const std::string& file) {
    m.setPersistentStoreCoordinator(std::make_shared<store::Coordinator>(Model::managedObjectModel()));
    m.setManagedObjectContext(std::make_shared<store::Context>(m.persistentStoreCoordinator()));
    m.openStore(file);
}

inline void makeWorkspaceFile(const std::string& file, const std::vector<std::string>& names,
                              const std::vector<std::vector<std::string>>& rows) {
    Model m;
    openWorkspaceFile(m, file);
    m.addColumns(names);
    auto columns = m.columns();
    for (size_t r = 0; r < rows.size(); ++r)
        m.addRow(uint64_t(r + 1), rows[r], columns);
    m.saveContext();
    for (auto& column : m.columns()) {
        m.basicStatsForColumn(*column);
        column->setVariableType(Model::guessTypeOfColumn(*column));
    }
    m.saveContext();
    m.closeStores();
}

// A workspace file's column names in their order, and one column's texts by row, read by a Model of
// their own (what the next start of the app would find).
inline std::vector<std::string> columnNames(const std::string& file) {
    Model m;
    openWorkspaceFile(m, file);
    std::vector<std::string> names;
    for (const auto& column : m.columns())
        names.push_back(column->name());
    m.closeStores();
    return names;
}
inline std::vector<std::string> columnTexts(const std::string& file, const std::string& name) {
    Model m;
    openWorkspaceFile(m, file);
    std::vector<std::string> texts;
    for (const auto& column : m.columns())
        if (column->name() == name)
            for (const auto& cell : m.cellsForColumn(*column, {{"rowNum", true}}))
                texts.push_back(cell->data());
    m.closeStores();
    return texts;
}

// What SQLite finds checking a workspace file: "ok" for a sound one.
inline std::string integrityOf(const std::string& file) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}
