#pragma once
// A short field of a bank rule held on the stack: the pieces of a free field or of a check
// digit's digits, and a free field itself.

#include "billing/banks/Digitos.h"

#include <QString>
#include <QStringBuilder>
#include <QStringView>

#include <algorithm>
#include <cstring>

namespace billing {

// Copies the n characters of a short piece four at a time: cheaper here than a call to memmove,
// which std::copy makes.
inline void CopiarCurto(const char16_t *de, qsizetype n, char16_t *para)
{
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        std::memcpy(para + i, de + i, 4 * sizeof(char16_t));
    const qsizetype resto = n - i; // 0 to 3
    if (resto > 0) para[i] = de[i];
    if (resto > 1) para[i + 1] = de[i + 1];
    if (resto > 2) para[i + 2] = de[i + 2];
}

// A field of a bank rule formatted as FormatarCampo does, held on the stack when it is short:
// the pieces of a free field or of a check digit's digits join into one text (through "+") with
// no allocation of their own, and a join of such pieces can be held the same way. Where a text
// is needed it converts to one.
class CampoCurto {
public:
    static constexpr qsizetype kMaximo = 48;
    CampoCurto(QStringView texto, int largura, bool alinharEsquerda, QChar preenchimento)
    {
        if (largura > kMaximo) {
            longo(texto, largura, alinharEsquerda, preenchimento);
        } else if (largura > 0) {
            FormatarEm(texto, largura, alinharEsquerda, preenchimento, m_curto);
            m_tamanho = largura;
        }
    }
    // A text as it is.
    explicit CampoCurto(QStringView texto)
    {
        if (texto.size() > kMaximo) {
            m_longo = texto.toString();
        } else {
            CopiarCurto(texto.utf16(), texto.size(), m_curto);
        }
        m_tamanho = texto.size();
    }
    // The pieces joined, in place.
    template<typename A, typename B> CampoCurto(const QStringBuilder<A, B> &juncao)
    {
        using Juncao = QConcatenable<QStringBuilder<A, B>>;
        if (Juncao::size(juncao) > kMaximo) {
            m_longo = juncao;
            m_tamanho = m_longo.size();
            return;
        }
        QChar *const inicio = reinterpret_cast<QChar *>(m_curto);
        QChar *fim = inicio;
        Juncao::appendTo(juncao, fim);
        m_tamanho = fim - inicio;
    }
    // One character more, in place.
    void acrescentar(QChar c)
    {
        if (m_longo.isNull() && m_tamanho < kMaximo) {
            m_curto[m_tamanho++] = c.unicode();
            return;
        }
        if (m_longo.isNull()) m_longo = toString();
        m_longo += c;
        m_tamanho = m_longo.size();
    }
    qsizetype size() const { return m_tamanho; }
    const char16_t *data() const
    {
        return m_longo.isNull() ? m_curto : reinterpret_cast<const char16_t *>(m_longo.utf16());
    }
    QStringView view() const { return QStringView(data(), m_tamanho); }
    QString toString() const
    {
        return m_longo.isNull() ? QString(reinterpret_cast<const QChar *>(m_curto), m_tamanho)
                                : m_longo;
    }
    operator QString() const { return toString(); }

private:
    void longo(QStringView texto, int largura, bool alinharEsquerda, QChar preenchimento)
    {
        m_longo = QString(largura, Qt::Uninitialized);
        FormatarEm(texto, largura, alinharEsquerda, preenchimento,
            reinterpret_cast<char16_t *>(m_longo.data()));
        m_tamanho = largura;
    }

    char16_t m_curto[kMaximo]; // the first m_tamanho are set
    qsizetype m_tamanho = 0;
    QString m_longo; // a field wider than kMaximo
};

} // namespace billing

template<> struct QConcatenable<billing::CampoCurto> {
    using type = billing::CampoCurto;
    using ConvertTo = QString;
    enum { ExactSize = true };
    static qsizetype size(const type &c) { return c.size(); }
    static void appendTo(const type &c, QChar *&out)
    {
        billing::CopiarCurto(c.data(), c.size(), reinterpret_cast<char16_t *>(out));
        out += c.size();
    }
};
