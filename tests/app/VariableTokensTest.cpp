// The colour of each variable type and the tokens that show variables' names.
#include "app/VariableTokens.h"
#include "tests/model/StoreFixture.h"

// Checks the colour given to each variable type number and the views built to show column names.
// Types 1 to 4 each get their own colour, while 0 and 9 get the same one with three equal
// channels. A column's label keeps the frame it is given, uses fixed sizes and a black one-point
// border, and takes its background from its type. viewWithString cuts a template at each `__VAR__`
// and fills those places with tokens for the given columns, in order.
TEST_F(StoreTest, ColoursAndTokens) {
    auto m = mainModel();
    m->openStore(path("Tokens.ov"));
    // One channel value, shared by the colours of types 1 to 4.
    constexpr double k = 200.0 / 255.0;
    const std::pair<uint64_t, gfx::Color> colours[] = {
        {1, {1, 1, k, 1}},
        {2, {k, 1, k, 1}},
        {3, {k, 1, 1, 1}},
        {4, {1, k, 1, 1}},
        {0, {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}},
        {9, {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}},
    };
    for (const auto& [type, colour] : colours)
        EXPECT_EQ(colorForVariableType(type), colour) << type;

    m->addColumns({"Weight", "Group"});
    auto cols = m->columns();
    cols[0]->setVariableType(VariableType::Numeric);
    // A Numeric column's background is expected to be type 3's colour, while Group, which was
    // given no type, gets type 0's.
    auto label = labelForColumn(*cols[0], {5, 6, 100, 20});
    EXPECT_EQ(label.text, "Weight");
    EXPECT_EQ(label.frame, (gfx::Rect{5, 6, 100, 20}));
    EXPECT_DOUBLE_EQ(label.fontSize, 16);
    EXPECT_DOUBLE_EQ(label.cornerRadius, 10);
    EXPECT_DOUBLE_EQ(label.extraWidth, 20);
    EXPECT_EQ(label.borderWidth, 1);
    EXPECT_EQ(label.border, (gfx::Color{0, 0, 0, 1}));
    EXPECT_EQ(label.background, colorForVariableType(3));
    EXPECT_EQ(labelForColumn(*cols[1], {0, 0, 40, 20}).background, colorForVariableType(0));

    // Expected result: five pieces, text and token in turn. The token frames keep the view's
    // height of 24 but are 40 wide, not the 300 given.
    auto view = viewWithString("Mean of __VAR__ by __VAR__.", cols, {0, 0, 300, 24});
    ASSERT_EQ(view.pieces.size(), 5u);
    EXPECT_EQ(view.pieces[0].text, "Mean of ");
    ASSERT_TRUE(view.pieces[1].token);
    EXPECT_EQ(view.pieces[1].token->text, "Weight");
    EXPECT_EQ(view.pieces[1].token->frame, (gfx::Rect{0, 0, 40, 24}));
    EXPECT_EQ(view.pieces[2].text, " by ");
    EXPECT_EQ(view.pieces[3].token->text, "Group");
    EXPECT_EQ(view.pieces[4].text, ".");
    EXPECT_FALSE(view.pieces[4].token);
    // More placeholders than columns: the extra one shows no other column.
    auto short_ = viewWithString("__VAR__ and __VAR__", {cols[1]}, {0, 0, 300, 24});
    // A template that starts with a placeholder still gives an empty text piece first. The second
    // placeholder finds no column left, so its piece carries no token.
    ASSERT_EQ(short_.pieces.size(), 4u);
    EXPECT_EQ(short_.pieces[0].text, "");
    EXPECT_EQ(short_.pieces[1].token->text, "Group");
    EXPECT_EQ(short_.pieces[2].text, " and ");
    EXPECT_FALSE(short_.pieces[3].token);
}
