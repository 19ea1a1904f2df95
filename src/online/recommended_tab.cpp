/*
 * Shows the recommended page inside a bordered frame, with the HtmlViewer inset 8 pixels from the
 * frame's corner. The frame's background colour is painted through a style sheet and also kept as
 * a dynamic property, so colorFondo reads back whatever pintarFondo last set. TabSheet2Show
 * reloads hr.thp from the data folder and, only when that works, applies the page colour to both
 * the viewer and the frame.
 */
#include "online/recommended_tab.h"

#include "browser/program_values.h"
#include "platform/folders.h"
#include "viewer/html_viewer.h"

#include <QFrame>

namespace quivandra {

RecommendedTab::RecommendedTab(const ProgramValues& values, ErrorReport informarError, QWidget* parent)
    : QWidget(parent)
    , m_values(values)
    , m_informarError(std::move(informarError))
    , m_recomendados(new QFrame(this))
    , m_recomendadoshtml(new HtmlViewer(this))
{
    setObjectName(QStringLiteral("TabSheet2"));
    m_recomendados->setObjectName(QStringLiteral("recomendados"));
    m_recomendados->setGeometry(0, 0, 785, 437);
    // White as designed; the page colour comes when the page has been shown.
    pintarFondo(Qt::white);
    m_recomendadoshtml->setObjectName(QStringLiteral("recomendadoshtml"));
    m_recomendadoshtml->setGeometry(8, 8, 769, 422);
}

void RecommendedTab::pintarFondo(const QColor& colour)
{
    // The selector names the object set in the constructor, so only the frame takes this
    // background and border, not the viewer inside it; white gives "#ffffff".
    m_recomendados->setStyleSheet(
        QStringLiteral("QFrame#recomendados { background: %1; border: 1px solid black; }")
            .arg(colour.name()));
    m_recomendados->setProperty("colorFondo", colour);
}

QColor RecommendedTab::colorFondo() const
{
    return m_recomendados->property("colorFondo").value<QColor>();
}

void RecommendedTab::TabSheet2Show()
{
    try {
        m_recomendadoshtml->loadFile(platform::dataFile(QStringLiteral("hr.thp")));
    } catch (const std::exception& e) {
        m_informarError(QString::fromLocal8Bit(e.what()));
        return;
    }
    m_recomendadoshtml->repaint();
    m_recomendadoshtml->setDefaultBackground(m_values.pageColour);
    pintarFondo(m_values.pageColour);
}

} // namespace quivandra
