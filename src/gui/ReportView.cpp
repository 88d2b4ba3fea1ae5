/*
 * Shows and prints a ReportDocument whose lines are runs of CP1251 text, each with a colour, a
 * bold flag and an index into the document's font table. ReportModel serves lines as list rows
 * read on demand, keeping the last one read. ReportLineDelegate paints each row run by run and
 * makes every row as wide as the longest line. FindLine searches with wrap-around, and PrintReport
 * lays the lines out on printer pages with printedRows. runFont and ViewColor turn a run's
 * attributes into a Qt font and colour for all of these paths.
 */
#include "gui/ReportView.h"

#include "gui/GuiText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QStyle>

#include <climits>

namespace venqor::gui {

QColor ViewColor(ReportColor color)
{
    switch (color) {
    case ReportColor::Blue:
        return QColor(0, 0, 255);
    case ReportColor::Red:
        return QColor(255, 0, 0);
    case ReportColor::WindowText:
        break;
    }
    // An invalid QColor stands for "no colour of its own"; callers substitute the view's text
    // colour or black on paper.
    return QColor();
}

QFont ReportFont()
{
    QFont font(QString::fromLatin1(ReportDocument::DefaultFont));
    font.setStyleHint(QFont::TypeWriter);
    // If the named family resolves to a font that is not fixed-pitch, the system's fixed font
    // replaces it so columns stay aligned.
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size is set in pixels, not points; PrintReport converts pixel sizes back to points for
    // paper.
    font.setPixelSize(13);
    return font;
}

namespace {

// The font of a run: the base font, bold as the run is, in the run's family unless that is
// the default one.
QFont runFont(const QFont& base, const ReportRun& run, const std::vector<std::string>& fonts)
{
    QFont font = base;
    font.setBold(run.bold);
    // run.font indexes the document's font table; the default family leaves the base font's family
    // unchanged.
    if (const std::string& family = fonts[run.font]; family != ReportDocument::DefaultFont)
        font.setFamilies({ FromCp1251(Cp1251View(family)) });
    return font;
}

// Draws the runs of a line from the left end of its baseline; plain text in `plain`.
void drawLine(QPainter& painter, QPointF at, const ReportLine& line, const std::vector<std::string>& fonts,
    const QFont& base, const QColor& plain)
{
    for (const ReportRun& run : line.runs) {
        const QFont font = runFont(base, run, fonts);
        const QString text = FromCp1251(run.text);
        const QColor color = ViewColor(run.color);
        painter.setFont(font);
        painter.setPen(color.isValid() ? color : plain);
        painter.drawText(at, text);
        // The next run starts where this one's advance ends, measured on the painter's device so
        // the runs abut.
        at.rx() += QFontMetricsF(font, painter.device()).horizontalAdvance(text);
    }
}

} // namespace

ReportModel::ReportModel(const ReportDocument& report, QObject* parent)
    : QAbstractListModel(parent)
    , report_(report)
{
}

void ReportModel::Refresh()
{
    beginResetModel();
    // A document with more lines than an int can count shows only the first INT_MAX of them.
    rows_ = static_cast<int>(std::min<std::size_t>(report_.LineCount(), INT_MAX));
    // The cache is dropped because after a reset a row number may stand for a different line.
    cachedRow_.reset();
    endResetModel();
}

const ReportLine& ReportModel::Line(int row) const
{
    // Display, foreground and font roles for one row each call Line, so the cache spares repeated
    // reads of the same line.
    if (cachedRow_ != row) {
        // A row the document no longer has (it was cleared since Refresh) shows empty.
        const auto index = static_cast<std::size_t>(row);
        cached_ = index < report_.LineCount() ? report_.Line(index) : ReportLine {};
        cachedRow_ = row;
    }
    return cached_;
}

int ReportModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : rows_;
}

QVariant ReportModel::data(const QModelIndex& index, int role) const
{
    // Rows beyond the count taken at the last Refresh answer nothing.
    if (!index.isValid() || index.row() >= rows_)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return FromCp1251(Line(index.row()).text());
    case Qt::ForegroundRole: {
        const ReportLine& line = Line(index.row());
        if (line.runs.empty())
            return {};
        // Only the first run's colour and font are offered through roles; the delegate paints the
        // other runs.
        const QColor color = ViewColor(line.runs.front().color);
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::FontRole: {
        const ReportLine& line = Line(index.row());
        if (line.runs.empty())
            return {};
        return runFont(ReportFont(), line.runs.front(), report_.fonts());
    }
    default:
        return {};
    }
}

void ReportLineDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ReportModel*>(index.model());
    QStyleOptionViewItem panel = option;
    // The style option carries the item's background and selection state; its text is cleared so
    // drawPrimitive paints only the panel, and the runs are drawn on top by hand.
    initStyleOption(&panel, index);
    panel.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
    const bool selected = option.state & QStyle::State_Selected;
    // Plain runs take the highlighted-text colour on a selected row so they stay readable on the
    // selection.
    const QColor plain = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    // The baseline is one ascent below the row's top, 2 pixels in from its left edge.
    const QFontMetricsF metrics(option.font);
    drawLine(*painter, QPointF(option.rect.left() + 2, option.rect.top() + metrics.ascent()),
        model->Line(index.row()), model->report().fonts(), option.font, plain);
    painter->restore();
}

QSize ReportLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ReportModel*>(index.model());
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The width is the longest line times the bold 'W' advance plus 4. At an advance of 8, 100
    // characters give 804 pixels. The cap at 1<<20 keeps the product within int.
    const std::size_t longest = model ? model->report().LongestLine() : 0;
    const int width = static_cast<int>(
        std::min<std::size_t>(longest * metrics.horizontalAdvance(QLatin1Char('W')) + 4, 1 << 20));
    return QSize(width, metrics.height());
}

std::optional<std::size_t> FindLine(const ReportDocument& report, const QString& text, std::size_t from)
{
    const std::size_t count = report.LineCount();
    const auto search = [&](std::size_t first, std::size_t end) -> std::optional<std::size_t> {
        ReportDocument::LineReader lines = report.ReadLines(first);
        ReportLine line;
        for (std::size_t row = first; row < end && lines.next(line); ++row)
            if (FromCp1251(line.text()).contains(text, Qt::CaseInsensitive))
                return row;
        return std::nullopt;
    };
    // A start past the end is clamped, so the first pass is empty and the second covers every
    // line. With count 10 and from 7, rows 7 to 9 are searched first, then rows 0 to 6.
    from = std::min(from, count);
    if (const auto found = search(from, count))
        return found;
    return search(0, from);
}

namespace {

// A stretch of a printed row: text in one font and colour from its left end.
struct PrintedPiece {
    QString text;
    QFont font;
    QColor color;
    qreal x = 0;
};

// The rows a line takes on paper `width` wide: it wraps after the last blank that fits, or
// after the last character that fits when no blank does, as rich text wraps.
std::vector<std::vector<PrintedPiece>> printedRows(const ReportLine& line,
    const std::vector<std::string>& fonts, const QFont& base, qreal width, QPaintDevice* device)
{
    // Starts with one empty row, so a line without runs still takes one printed row.
    std::vector<std::vector<PrintedPiece>> rows(1);
    qreal x = 0;
    for (const ReportRun& run : line.runs) {
        const QFont font = runFont(base, run, fonts);
        const QFontMetricsF metrics(font, device);
        const QColor color = ViewColor(run.color);
        QString text = FromCp1251(run.text);
        while (!text.isEmpty()) {
            qsizetype fits = 0;
            qsizetype blank = -1;
            // Counts the characters that fit from the current x, remembering the last blank among
            // them.
            for (qreal end = x; fits < text.size(); ++fits) {
                end += metrics.horizontalAdvance(text[fits]);
                if (end > width)
                    break;
                if (text[fits] == QLatin1Char(' '))
                    blank = fits;
            }
            // The whole rest of the run fits: it stays on this row and x moves past it.
            if (fits == text.size()) {
                rows.back().push_back({ text, font, color, x });
                x += metrics.horizontalAdvance(text);
                break;
            }
            // The cut falls after the last blank that fits, keeping the blank on this row, or else
            // after the last character that fits. With width 100, x 90 and "ab cd" at 8 each, 'a'
            // ends at 98 and 'b' at 106, so the cut is 1: "a" stays and "b cd" moves on.
            qsizetype cut = blank >= 0 ? blank + 1 : fits;
            // A cut of 0 with x above 0 means nothing more fits after earlier runs: no piece is
            // added and the text starts the next row.
            if (cut == 0 && x == 0)
                cut = 1; // a character wider than the paper: on a row of its own
            if (cut > 0)
                rows.back().push_back({ text.left(cut), font, color, x });
            text.remove(0, cut);
            rows.emplace_back();
            x = 0;
        }
    }
    return rows;
}

} // namespace

bool PrintReport(const ReportDocument& report, const QFont& viewFont, int screenDpi, QPrinter& printer,
    const std::function<void(std::uint64_t lines)>& linePrinted)
{
    QFont font = viewFont;
    // A pixel size becomes points at the screen's DPI: 13 px at 96 dpi gives 13*72/96 = 9.75 pt,
    // which the printer renders at its own resolution.
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / screenDpi);
    // Pages as a rich-text print lays them out: 2 cm margins on the paper, the page number at
    // the bottom right.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QFontMetricsF metrics(font, &printer);
    // setFullPage puts the painter's origin at the paper's corner, so this margin is measured from
    // the paper's edge. 2 cm at 1200 dpi is 2/2.54*1200, about 945 dots.
    const qreal margin = 2 / 2.54 * printer.resolution();
    const QRectF body(margin, margin, printer.width() - 2 * margin, printer.height() - 2 * margin);
    int page = 1;
    const auto pageNumber = [&] {
        const QString number = QString::number(page);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The number sits one line spacing below the body, right-aligned to it, inside the bottom
        // margin.
        painter.drawText(
            QPointF(body.right() - metrics.horizontalAdvance(number), body.bottom() + metrics.lineSpacing()),
            number);
    };
    qreal baseline = body.top() + metrics.ascent();
    ReportDocument::LineReader lines = report.ReadLines();
    std::uint64_t printed = 0;
    for (ReportLine line; lines.next(line);) {
        try {
            // Called before each line with the count printed so far; this is where the progress
            // dialog advances and where a cancel arrives as an exception.
            linePrinted(printed++);
        } catch (...) {
            printer.abort(); // nothing of a job stopped half-way goes to the printer
            throw;
        }
        for (const std::vector<PrintedPiece>& row :
            printedRows(line, report.fonts(), font, body.width(), &printer)) {
            // A new page begins when this row's descent would cross the body's bottom; the number
            // goes onto the page being left.
            if (baseline + metrics.descent() > body.bottom()) {
                pageNumber();
                if (!printer.newPage())
                    return false;
                ++page;
                baseline = body.top() + metrics.ascent();
            }
            for (const PrintedPiece& piece : row) {
                painter.setFont(piece.font);
                painter.setPen(piece.color.isValid() ? piece.color : QColor(Qt::black));
                painter.drawText(QPointF(body.left() + piece.x, baseline), piece.text);
            }
            // Every row advances by the base font's line spacing, whatever the fonts of its
            // pieces.
            baseline += metrics.lineSpacing();
        }
    }
    pageNumber();
    // The job succeeds only if end() succeeds and the printer is not in its error state.
    return painter.end() && printer.printerState() != QPrinter::Error;
}

} // namespace venqor::gui
