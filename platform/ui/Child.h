#pragma once
// Form building: a named child in one line. The object gets its component name as objectName,
// so tests, screenshots and the stored layout's handlers find it by that name.
//
//   cbJanela = ui::child<QCheckBox>(pnlTop, u"cbJanela"_s, u" Janela Entrega"_s);
//   Q_Pedidos = ui::child<db::Query>(this, u"Q_Pedidos"_s, db::Query::LateBound {},
//   u"Data_Base"_s);
//
// The arguments after the name go to the constructor before the parent, as Qt's constructors
// take them (QLabel(text, parent), QCheckBox(text, parent), QComboBox(parent)).

#include <QObject>
#include <QString>

#include <utility>

namespace ui {

template<typename T, typename Parent, typename... Args>
T *child(Parent *parent, const QString &name, Args &&...args)
{
    T *object = new T(std::forward<Args>(args)..., parent);
    object->setObjectName(name);
    return object;
}

} // namespace ui
