#include "gui/ReportView.h"

#include "gui/GuiText.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QStyle>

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
    return QColor();
}

QFont ReportFont()
{
    QFont font(QString::fromLatin1(ReportDocument::DefaultFont));
    font.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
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
    if (const std::string& family = fonts[run.font]; family != ReportDocument::DefaultFont)
        font.setFamilies({ FromCp1251(family) });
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
    rows_ = static_cast<int>(std::min<std::size_t>(report_.LineCount(), INT_MAX));
    cachedRow_.reset();
    endResetModel();
}

const ReportLine& ReportModel::Line(int row) const
{
    if (cachedRow_ != row) {
        cached_ = report_.Line(static_cast<std::size_t>(row));
        cachedRow_ = row;
    }
    return cached_;
}

int ReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

QVariant ReportModel::data(const QModelIndex& index, int role) const
{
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
    initStyleOption(&panel, index);
    panel.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor plain = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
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
    from = std::min(from, count);
    if (const auto found = search(from, count))
        return found;
    return search(0, from);
}

bool PrintReport(const ReportDocument& report, const QFont& viewFont, int screenDpi, QPrinter& printer)
{
    QFont font = viewFont;
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / screenDpi);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QFontMetricsF metrics(font, &printer);
    const qreal pageHeight = printer.height();
    qreal baseline = metrics.ascent();
    ReportDocument::LineReader lines = report.ReadLines();
    for (ReportLine line; lines.next(line);) {
        if (baseline + metrics.descent() > pageHeight) {
            if (!printer.newPage())
                return false;
            baseline = metrics.ascent();
        }
        drawLine(painter, QPointF(0, baseline), line, report.fonts(), font, Qt::black);
        baseline += metrics.lineSpacing();
    }
    return painter.end() && printer.printerState() != QPrinter::Error;
}

} // namespace venqor::gui
