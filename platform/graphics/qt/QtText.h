// The Qt side of fonts and laid-out text: the 72-dpi reference device, our font table and the
// layouts a Qt painter draws (for the Qt backends only).
#pragma once

#include "platform/graphics/Text.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace gfx::qt {

// Makes sure a Qt GUI application exists (fonts and painting need one); headless when no display.
void ensureGuiApplication();
// The device text is laid out against: 72 dpi, so one point is one unit.
QPaintDevice* referenceDevice();
QFont toQFont(const Font& font);
QFont toQFont(const TextAttributes& attributes);

} // namespace gfx::qt

namespace gfx {

struct TextLayout::Impl {
    struct PlainLine {
        std::unique_ptr<QTextLayout> layout;
        QPointF position;
    };
    // Plain text
    std::vector<PlainLine> plain;
    QColor color;
    bool clip = false;
    // Rich text
    std::unique_ptr<QTextDocument> document;
    Size size;
    Size maxSize;
    std::vector<TextLayout::Line> lines;
    // Table blocks: each is laid out and drawn here, in the room an empty block of its height keeps for
    // it in the document (Qt's own tables cost more to lay out and draw than the rest of a result).
    struct Table {
        struct Cell {
            Rect box; // the cell's content, from the table's top left
            TextLayout text;
            bool header = false;
        };
        int block = 0; // the document's block that keeps the room
        Size size;
        std::vector<double> columnLines, rowLines; // the borders' middles, from the table's top left
        std::vector<Cell> cells;                   // row by row
        std::vector<Rect> headerBoxes;             // the header cells' whole boxes
        double borderWidth = 0;
        QColor borderColor, headerBackground;
    };
    std::vector<Table> tables;

    void draw(QPainter& painter, QPointF origin) const;
    // A table over the document, in the document's coordinates, within the clip when there is one.
    void drawTable(QPainter& painter, const Table& table, const QRectF& clip) const;
};

} // namespace gfx
