#pragma once
// Registration of each bank unit's rules under "TbsBanco" + its code. RegisterBancos() calls them
// all.

#include <QString>
#include <QStringView>

void RegisterbsCob001();
void RegisterbsCob004();
void RegisterbsCob021();
void RegisterbsCob033();
void RegisterbsCob094();
void RegisterbsCob104();
void RegisterbsCob133();
void RegisterbsCob212();
void RegisterbsCob224();
void RegisterbsCob237();
void RegisterbsCob246();
void RegisterbsCob274();
void RegisterbsCob275();
void RegisterbsCob329();
void RegisterbsCob336();
void RegisterbsCob341();
void RegisterbsCob347();
void RegisterbsCob356();
void RegisterbsCob399();
void RegisterbsCob409();
void RegisterbsCob422();
void RegisterbsCob453();
void RegisterbsCob457();
void RegisterbsCob479();
void RegisterbsCob594();
void RegisterbsCob604();
void RegisterbsCob643();
void RegisterbsCob653();
void RegisterbsCob707();
void RegisterbsCob745();
void RegisterbsCob748();
void RegisterbsCob756();

// Bank 021's ASBACE key digits (the last two digits of its free field).
class QString;
QString PrimeiroDigitoASBACE(QStringView Chave);
QString SegundoDigitoASBACE(QStringView Chave, QString &PrimeiroDigito); // may raise the first
QString DigitosChaveASBACE(QStringView Chave);
