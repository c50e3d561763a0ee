#pragma once
// Bank 021's ASBACE key digits (the last two digits of its free field).

#include <QString>
#include <QStringView>

QString PrimeiroDigitoASBACE(QStringView Chave);
QString SegundoDigitoASBACE(QStringView Chave, QString &PrimeiroDigito); // may raise the first
QString DigitosChaveASBACE(QStringView Chave);
