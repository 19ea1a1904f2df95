#pragma once

#include "browser/cheat_list_model.h"
#include "browser/list_loader.h"
#include "browser/program_values.h"

#include <QCollator>
#include <QWidget>

class QComboBox;
class QFrame;
class QLineEdit;
class QTableView;
class QToolButton;

namespace quivandra {

namespace platform {
class WavePlayer;
}

// The list tab: search box, platform list, the two buttons and the cheat grid, with the
// handlers that load, narrow and sort the list.
class ListTab final : public QWidget {
    Q_OBJECT
public:
    ListTab(TBD& bd, ProgramValues& values, platform::WavePlayer& player, QWidget* parent = nullptr);

    // Loads every cheat into trucos and shows the full view. Database errors reach the caller.
    void cargarValoresBD();
    // Appends "Todas las plataformas" and every platform, then selects entry 0.
    void completarPlataformas();
    // Sorts the table the grid shows by a field in the flag's direction; first row current.
    void ordenarTablaVisible(const char* field);

    void SpeedButton1Click();
    void buscarKeyUp(int key);
    void plataformas_listChange();
    void SpeedButton4Click();
    void trucosTitleBtnClick(int column);

    enum class Fuente { dtrucos, dtrucos_filtrados };
    Fuente fuente() const { return m_fuente; }
    // The table the grid shows and its current row (null when the table is empty).
    const CheatTable& tablaVisible() const;
    const CheatRow* filaActual() const;

    QTableView* trucos() const { return m_trucos; }
    QLineEdit* buscar() const { return m_buscar; }
    QComboBox* plataformas_list() const { return m_plataformas; }
    QToolButton* speedButton1() const { return m_speedButton1; }
    QToolButton* quitarbusqueda() const { return m_quitarbusqueda; }
    // The sort marker the grid draws: its column and whether the arrow points up.
    int columnaMarcada() const { return m_markedColumn; }
    bool flechaArriba() const { return m_markerUp; }

signals:
    // Double-click or key release on the grid (the cheat tab opens the current row).
    void trucosDblClick();
    void trucosKeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindTo(Fuente fuente);
    void seleccionarPrimeraFila();
    void playClick();
    void updateMarker(int column);

    TBD& m_bd;
    ProgramValues& m_values;
    platform::WavePlayer& m_player;
    NameCache m_names;
    QCollator m_collator;
    CheatListModel* m_model;
    Fuente m_fuente = Fuente::dtrucos;
    int m_markedColumn = CheatListModel::kJuegoColumn;
    bool m_markerUp = true;

    QFrame* m_shape1;
    QLineEdit* m_buscar;
    QComboBox* m_plataformas;
    QToolButton* m_speedButton1;
    QToolButton* m_quitarbusqueda;
    QTableView* m_trucos;
};

} // namespace quivandra
