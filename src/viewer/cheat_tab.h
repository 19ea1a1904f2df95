#pragma once

#include "browser/program_values.h"
#include "store/cheat_table.h"

#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QTabWidget;
class QToolButton;

namespace quivandra {

namespace platform {
class ShellOpener;
class WavePlayer;
} // namespace platform

class HtmlViewer;
class ListTab;
class TBD;

// The cheat tab (TabSheet5): one cheat read from the list, with printing, the game's web page,
// closing, and the link handler that all viewers of the main window share.
class CheatTab final : public QWidget {
    Q_OBJECT
public:
    // The application's default error report.
    using ErrorReport = std::function<void(const QString& text)>;

    CheatTab(TBD& bd, const ProgramValues& values, platform::WavePlayer& player, platform::ShellOpener& shell,
        QTabWidget& paginas, ListTab& lista, ErrorReport informarError, QWidget* parent = nullptr);

    // The handlers below let errors out; the widgets' own events pass them to the error report.
    void trucosDblClick();
    void trucosKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void mostrarTruco(const CheatRow& fila);
    void armarHTMLTruco(const CheatRow& fila);
    void TabSheet5Show();
    void imprimirClick();
    void webClick();
    void SpeedButton3Click();
    void trucoHotSpotClick(const QUrl& address);

    // The cheat the tab shows, as it was when opened; printing and the web page use it.
    const std::optional<CheatRow>& trucoMostrado() const { return m_mostrado; }

    HtmlViewer* truco() const { return m_truco; }
    HtmlViewer* imprimir_truco() const { return m_imprimirTruco; }
    QFrame* fondotruco() const { return m_fondotruco; }
    QLabel* label(int n) const; // Label24..Label28
    QToolButton* imprimir() const { return m_imprimir; }
    QToolButton* web() const { return m_web; }
    QToolButton* speedButton3() const { return m_speedButton3; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void playClick();
    void reportErrors(const std::function<void()>& handler);
    void placeLabel26();

    TBD& m_bd;
    const ProgramValues& m_values;
    platform::WavePlayer& m_player;
    platform::ShellOpener& m_shell;
    QTabWidget& m_paginas;
    ListTab& m_lista;
    ErrorReport m_informarError;
    std::optional<CheatRow> m_mostrado;

    QFrame* m_fondotruco;
    QLabel* m_label24;
    QLabel* m_label25;
    QLabel* m_label26;
    QLabel* m_label27;
    QLabel* m_label28;
    QToolButton* m_imprimir;
    QToolButton* m_web;
    QToolButton* m_speedButton3;
    HtmlViewer* m_truco;
    HtmlViewer* m_imprimirTruco;
};

} // namespace quivandra
