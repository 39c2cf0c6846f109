#pragma once

// A combo box that fills its list from SQL text, by default the job titles. It wraps one editable
// combo box, Combo1, that spans its whole width at a fixed height of 300 twips; forwards Combo1's
// events to the host; turns Enter into a move to the host's next control; and keeps its settings in a
// PropertyBag that the host saves with its own design.
//
// DataSource is SQL that the host program writes, never text typed by a user; the recordset layer
// opens nothing but one read-only SELECT or a table name.

#include <QWidget>

class QComboBox;

namespace quorrin::lists {

class PropertyBag;

class usrCombo : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("DataSource", "填充的SQL语句")
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    explicit usrCombo(QWidget* parent = nullptr);

    static QString defaultDataSource(); // "Select * from 员工职务"

    // The properties. Each setter marks its property changed for the host's saved design.
    bool Enabled() const;
    void SetEnabled(bool enabled);
    QString DataSource() const { return dataSource_; }
    void SetDataSource(const QString& source); // the list is refilled by the next DataShow
    QString Text() const;
    void SetText(const QString& text);

    // Refills the list with the non-empty first-column values of DataSource, in the source's order,
    // duplicates kept; the text in the box stays. A source that cannot be opened throws
    // data::DbError and leaves the list as it was.
    void DataShow();

    // The host's saved design: read at load, written at save. Defaults are not written.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

Q_SIGNALS:
    // Combo1's events, each raised right after Combo1's own. Connect them directly: the key events pass
    // their arguments by reference so that the host may change them. Key codes are Qt::Key values and
    // the shift state is Qt::KeyboardModifiers; a host that sets the key code (KeyDown) or the
    // character (KeyPress) to 0 takes the key away from Combo1.
    void Click(); // an entry chosen from the list
    void DblClick();
    void KeyDown(int& keyCode, int& shift);
    void KeyPress(int& keyAscii);
    void KeyUp(int& keyCode, int& shift);
    // Combo1 lost the focus with a text that is not one of the list's entries.
    void NoDataOpenForm();
    // A property was set; the host's design has changed.
    void propertyChanged(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPressed(const QKeyEvent& event);
    void keyReleased(const QKeyEvent& event);
    void checkTextInList(const QFocusEvent& event);

    QComboBox* Combo1;
    QString dataSource_;
};

} // namespace quorrin::lists
