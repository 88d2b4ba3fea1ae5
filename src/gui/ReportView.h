#pragma once

#include "report/ReportDocument.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <optional>

class QPainter;
class QPrinter;

namespace venqor::gui {

// The colour a report run is shown in: pure blue or pure red, or no colour of its own (the
// view's window-text colour) for plain text.
QColor ViewColor(ReportColor color);

// "Courier New" 13 pixels high, or the system's fixed-width font of that height where
// Courier New is absent.
QFont ReportFont();

// The lines of a report as the rows of a list, read from the document when they are shown:
// the text, and the attributes of its first run as foreground and font (the delegate paints
// every run). Rows follow the document after Refresh().
class ReportModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ReportModel(const ReportDocument& report, QObject* parent = nullptr);

    // Takes the document's lines as they are now.
    void Refresh();
    // The line of a row, the last one read kept at hand (a view asks for it several times).
    const ReportLine& Line(int row) const;
    const ReportDocument& report() const { return report_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const ReportDocument& report_;
    int rows_ = 0;
    mutable std::optional<int> cachedRow_;
    mutable ReportLine cached_;
};

// Paints the rows of a ReportModel run by run in their colours, bold and fonts. Every row is
// as wide as the longest line, so that the list (with uniform item sizes) scrolls over all.
class ReportLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The row of the first line from `from` on, wrapping round to the start, that contains the
// text (case aside), or nothing.
std::optional<std::size_t> FindLine(const ReportDocument& report, const QString& text, std::size_t from);

// Prints the report page by page in the view's font, with its colours and bold runs, reading
// its lines in order. A font sized in screen pixels (at `screenDpi`) is printed at the same
// size in points as on the screen, not in printer dots. `linePrinted` is told before each line
// how many were printed; a failure it raises aborts the print job and propagates. False when
// the printer fails.
bool PrintReport(const ReportDocument& report, const QFont& viewFont, int screenDpi, QPrinter& printer,
    const std::function<void(std::uint64_t lines)>& linePrinted);

} // namespace venqor::gui
