/*
 * Builds the list tab at fixed coordinates and runs its narrowing and sorting. Every row lives in
 * bd.trucos; a search or platform choice copies the matching rows into bd.trucos_filtrados and
 * rebinds the model to that table. m_fuente records which table the grid shows, and only bindTo
 * changes it. A header click flips the descending flag shared through ProgramValues and sorts the
 * visible table with the list collator. Key releases on the search box and the grid arrive through
 * the event filter; the grid's are passed on as signals. cargarValoresBD and completarPlataformas
 * fill the grid and the platform list.
 */
#include "browser/list_tab.h"
#include "browser/ui_style.h"

#include "browser/artwork.h"
#include "browser/list_filter.h"
#include "platform/wave_player.h"
#include "store/text_codec.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace quivandra {

namespace {

QToolButton* speedButton(QWidget* parent, const QRect& geometry, const QString& hint, artwork::Glyph glyph)
{
    // NoFocus stops a click from taking focus away from the search box or the grid.
    auto* b = new QToolButton(parent);
    b->setGeometry(geometry);
    b->setToolTip(hint);
    b->setIcon(artwork::glyph(glyph));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// m_names lives as long as the tab, so names stay deciphered across reloads.
ListTab::ListTab(TBD& bd, ProgramValues& values, platform::WavePlayer& player, QWidget* parent)
    : QWidget(parent), m_bd(bd), m_values(values), m_player(player), m_names(bd), m_collator(listCollator()),
      m_model(new CheatListModel(this))
{
    m_shape1 = new QFrame(this);
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    m_shape1->setGeometry(304, 1, 480, 32);
    m_shape1->setFrameShape(QFrame::Box);
    m_shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { background: white; border: 1px solid #7f9db9; }"));

    m_buscar = new QLineEdit(this);
    m_buscar->setObjectName(QStringLiteral("buscar"));
    m_buscar->setGeometry(312, 7, 209, 21);
    m_buscar->setFont(tahoma(11, true));
    // The placeholder is real text, not Qt's placeholder feature; the handlers compare the box
    // text against it to mean "no search".
    m_buscar->setText(QString::fromLatin1(kPlaceholder));
    m_buscar->installEventFilter(this);

    m_plataformas = new QComboBox(this);
    m_plataformas->setObjectName(QStringLiteral("plataformas_list"));
    m_plataformas->setGeometry(528, 8, 201, 21);
    m_plataformas->setEditable(false);
    m_plataformas->setFont(tahoma(11, true));
    // activated() comes only from the user's choice, never from the program's selection.
    connect(m_plataformas, &QComboBox::activated, this, [this] { plataformas_listChange(); });

    m_speedButton1 = speedButton(this, {732, 7, 20, 20}, QStringLiteral("Filtrar por búsqueda"), artwork::Glyph::Search);
    m_speedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    connect(m_speedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    m_quitarbusqueda = speedButton(this, {757, 7, 20, 20}, QStringLiteral("Quitar filtro de búsqueda"), artwork::Glyph::Clear);
    m_quitarbusqueda->setObjectName(QStringLiteral("quitarbusqueda"));
    connect(m_quitarbusqueda, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });

    m_trucos = new QTableView(this);
    m_trucos->setObjectName(QStringLiteral("trucos"));
    m_trucos->setGeometry(0, 36, 785, 401);
    m_trucos->setModel(m_model);
    m_trucos->setFont(tahoma(11, false));
    m_trucos->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_trucos->setSelectionMode(QAbstractItemView::SingleSelection);
    m_trucos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_trucos->setWordWrap(true);
    m_trucos->setShowGrid(true);
    m_trucos->setAlternatingRowColors(true);
    m_trucos->verticalHeader()->hide();
    m_trucos->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_trucos->verticalHeader()->setDefaultSectionSize(17);
    QHeaderView* titles = m_trucos->horizontalHeader();
    titles->setFont(tahoma(11, true));
    titles->setFixedHeight(17);
    titles->setSectionResizeMode(QHeaderView::Fixed);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    titles->setHighlightSections(false);
    // 585 + 176 = 761 px, inside the 785 px grid.
    m_trucos->setColumnWidth(CheatListModel::kJuegoColumn, 585);
    m_trucos->setColumnWidth(CheatListModel::kPlataformaColumn, 176);
    QPalette pal = m_trucos->palette();
    pal.setColor(QPalette::Base, QColor(255, 251, 240));
    pal.setColor(QPalette::AlternateBase, QColor(216, 228, 248));
    m_trucos->setPalette(pal);
    // The marker follows the clicked column, while the sort direction comes from the flag that
    // trucosTitleBtnClick flips.
    connect(titles, &QHeaderView::sectionClicked, this, [this](int column) {
        updateMarker(column);
        trucosTitleBtnClick(column);
    });
    // Passing -1 draws the starting marker on the Juego column, pointing up, without flipping
    // anything.
    updateMarker(-1);
    connect(m_trucos, &QTableView::doubleClicked, this, [this] { emit trucosDblClick(); });
    m_trucos->installEventFilter(this);
    // The grid starts bound to the full table, which is empty until cargarValoresBD runs.
    m_model->bind(&m_bd.trucos);
}

bool ListTab::eventFilter(QObject* watched, QEvent* event)
{
    // Keys are handled on release; the event still goes on to the base filter.
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_buscar)
            buscarKeyUp(key->key());
        else if (watched == m_trucos)
            emit trucosKeyUp(key->key(), key->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

void ListTab::updateMarker(int column)
{
    // The grid's own rule: the same column flips the arrow, another one takes it pointing up.
    if (column >= 0) {
        // Example: with Juego marked up, a click on Juego points it down; a click on Plataforma
        // then marks Plataforma, pointing up.
        if (column == m_markedColumn) {
            m_markerUp = !m_markerUp;
        } else {
            m_markedColumn = column;
            m_markerUp = true;
        }
    }
    // Qt draws Descending as the arrow pointing up.
    m_trucos->horizontalHeader()->setSortIndicator(m_markedColumn, m_markerUp ? Qt::DescendingOrder : Qt::AscendingOrder);
}

const CheatTable& ListTab::tablaVisible() const
{
    return m_fuente == Fuente::dtrucos ? m_bd.trucos : m_bd.trucos_filtrados;
}

const CheatRow* ListTab::filaActual() const
{
    const CheatTable& t = tablaVisible();
    const QModelIndex current = m_trucos->currentIndex();
    // Returns null when there is no current index or it lies past the table's end.
    if (!current.isValid() || static_cast<std::size_t>(current.row()) >= t.size())
        return nullptr;
    return &t.row(static_cast<std::size_t>(current.row()));
}

void ListTab::bindTo(Fuente fuente)
{
    m_fuente = fuente;
    m_model->bind(&tablaVisible());
}

void ListTab::seleccionarPrimeraFila()
{
    // Picks the same table as tablaVisible, but writable.
    CheatTable& t = m_fuente == Fuente::dtrucos ? m_bd.trucos : m_bd.trucos_filtrados;
    t.first();
    if (t.isEmpty())
        return;
    m_trucos->setCurrentIndex(m_model->index(0, 0));
    m_trucos->scrollToTop();
}

void ListTab::playClick()
{
    // Sound errors are swallowed, so a failing player never stops the filtering.
    try {
        m_player.play();
    } catch (...) {
    }
}

void ListTab::cargarValoresBD()
{
    cargarTrucos(m_bd, m_names);
    // Rebinding resets the model, so the grid picks up the reloaded rows.
    bindTo(Fuente::dtrucos);
}

void ListTab::completarPlataformas()
{
    const std::vector<std::string> names = leerPlataformas(m_bd);
    // Entry 0 is always all platforms, so the handlers read an index above 0 as a real platform.
    m_plataformas->addItem(QString::fromLatin1(kAllPlatforms));
    for (const std::string& n : names)
        m_plataformas->addItem(fromCp1252(n));
    m_plataformas->setCurrentIndex(0);
}

void ListTab::ordenarTablaVisible(const char* field)
{
    CheatTable& t = m_fuente == Fuente::dtrucos ? m_bd.trucos : m_bd.trucos_filtrados;
    // The direction is the shared flag, so it follows the last header click.
    t.sortBy(field, m_values.descending, m_collator);
    m_model->refresh();
    seleccionarPrimeraFila();
}

void ListTab::SpeedButton1Click()
{
    playClick();
    // An empty box is turned back into the placeholder; both mean no search, so the box gets focus
    // with its text selected for typing, and nothing is filtered.
    if (m_buscar->text().isEmpty())
        m_buscar->setText(QString::fromLatin1(kPlaceholder));
    if (m_buscar->text() == QLatin1String(kPlaceholder)) {
        m_buscar->setFocus();
        m_buscar->selectAll();
        return;
    }
    // The box text becomes CP1252 bytes before lowering, to match the stored name bytes.
    const std::string search = textoBusqueda(toCp1252(m_buscar->text()));
    const bool withPlatform = m_plataformas->currentIndex() > 0;
    const std::string platform = toCp1252(m_plataformas->currentText());
    m_bd.trucos.first();
    // The narrowed table is emptied and reopened from trucos before rows are copied in, because
    // filtrar only appends.
    m_bd.trucos_filtrados.empty();
    m_bd.trucos_filtrados.open(m_bd.trucos);
    // The model is bound before filling; the refresh inside ordenarTablaVisible then makes the
    // grid see the copied rows.
    bindTo(Fuente::dtrucos_filtrados);
    filtrar(m_bd.trucos, m_bd.trucos_filtrados, withPlatform ? &platform : nullptr, &search);
    // Results are always sorted by game, in the current direction; the flag is not flipped here.
    ordenarTablaVisible("JUEGO");
}

void ListTab::buscarKeyUp(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        SpeedButton1Click();
}

void ListTab::plataformas_listChange()
{
    if (m_buscar->text().isEmpty())
        m_buscar->setText(QString::fromLatin1(kPlaceholder));
    // With the placeholder in the box, only the platform narrows the list.
    const bool placeholder = m_buscar->text() == QLatin1String(kPlaceholder);
    const std::string search = textoBusqueda(toCp1252(m_buscar->text()));
    // Three cases: a platform chosen narrows by it plus any search; all platforms with a search
    // behaves as the search button, click sound included; all platforms without a search shows the
    // full list.
    if (m_plataformas->currentIndex() != 0) {
        const std::string platform = toCp1252(m_plataformas->currentText());
        m_bd.trucos.first();
        m_bd.trucos_filtrados.empty();
        m_bd.trucos_filtrados.open(m_bd.trucos);
        bindTo(Fuente::dtrucos_filtrados);
        filtrar(m_bd.trucos, m_bd.trucos_filtrados, &platform, placeholder ? nullptr : &search);
    } else if (!placeholder) {
        SpeedButton1Click();
    } else {
        bindTo(Fuente::dtrucos);
        m_bd.trucos.first();
    }
    // The narrowed table is sorted in every case; the full view keeps its own order.
    m_bd.trucos_filtrados.sortBy("JUEGO", m_values.descending, m_collator);
    m_model->refresh();
    seleccionarPrimeraFila();
}

void ListTab::SpeedButton4Click()
{
    // setCurrentIndex does not emit activated, so resetting the list causes no extra filtering.
    m_plataformas->setCurrentIndex(0);
    bindTo(Fuente::dtrucos);
    m_buscar->setText(QString::fromLatin1(kPlaceholder));
    playClick();
    seleccionarPrimeraFila();
}

void ListTab::trucosTitleBtnClick(int column)
{
    // Every header click flips the direction, even on a new column; with the flag false, a click
    // on Plataforma sorts it descending.
    m_values.descending = !m_values.descending;
    ordenarTablaVisible(CheatListModel::fieldOfColumn(column));
}

} // namespace quivandra
