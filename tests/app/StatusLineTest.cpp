// The status line of the workspace screens in its two forms: with no workspace, then over one whose data
// was typed in and one made from a file.
#include "app/StatusLine.h"
#include "tests/model/StoreFixture.h"

TEST_F(StoreTest, StatusLineInBothForms) {
    const statusLine::Idiom before = statusLine::idiom();
    auto m = mainModel();
    statusLine::setIdiom(statusLine::Idiom::Phone);
    EXPECT_EQ(statusLine::text(*m), "None, 0 Variables, 0 Observations");
    statusLine::setIdiom(statusLine::Idiom::Pad);
    EXPECT_EQ(statusLine::text(*m), "Open Workspace: None, Source File: N/A, Variables: 0, Observations: 0");

    m->openStore(path("Survey.ov"));
    fill(*m, 4);
    m->setMetadataValue("__EMPTY__", "dataSource");
    EXPECT_EQ(statusLine::text(*m),
              "Open Workspace: Survey.ov, Source File: Entered Manually, Variables: 3, Observations: 4");
    m->setMetadataValue("/home/u/data/survey.csv", "dataSource");
    statusLine::setIdiom(statusLine::Idiom::Phone);
    EXPECT_EQ(statusLine::text(*m), "Survey.ov, 3 Variables, 4 Observations");
    statusLine::setIdiom(statusLine::Idiom::Pad);
    EXPECT_EQ(statusLine::text(*m),
              "Open Workspace: Survey.ov, Source File: survey.csv, Variables: 3, Observations: 4");
    statusLine::setIdiom(before);
}
