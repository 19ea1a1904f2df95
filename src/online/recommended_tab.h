#pragma once

#include <QWidget>

#include <functional>

class QFrame;

namespace quivandra {

class HtmlViewer;
struct ProgramValues;

// The recommended tab (TabSheet2): the last recommended page an update brought, read from
// hr.thp each time the tab is shown.
class RecommendedTab final : public QWidget {
    Q_OBJECT
public:
    using ErrorReport = std::function<void(const QString& text)>;

    RecommendedTab(const ProgramValues& values, ErrorReport informarError, QWidget* parent = nullptr);

    // Loads hr.thp; when it cannot, the error goes to the report and the tab stays as it was.
    void TabSheet2Show();

    HtmlViewer* recomendadoshtml() const { return m_recomendadoshtml; }
    QFrame* recomendados() const { return m_recomendados; }
    QColor colorFondo() const;

private:
    void pintarFondo(const QColor& colour);

    const ProgramValues& m_values;
    ErrorReport m_informarError;
    QFrame* m_recomendados;
    HtmlViewer* m_recomendadoshtml;
};

} // namespace quivandra
