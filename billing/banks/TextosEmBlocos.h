#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

namespace billing {

// Texts of many slips kept together in blocks of 16 KB: each text is a string that views its
// part of a block and holds a reference to it, so that the slips of a return (or any slips built
// by the thousand) take one allocation per block for their texts instead of one per text, and
// freeing them frees a block with its last text. A text changed afterwards becomes a string of
// its own, as any shared string does. Each text ends in a null, as every string's text does.
class TextosEmBlocos {
public:
    // A copy of `v`.
    QString operator()(QStringView v)
    {
        const qsizetype n = v.size();
        if (n == 0) return v.toString();
        if (m_livre < n + 1) novoBloco(n + 1);
        char16_t *const texto = m_fim;
        std::copy_n(v.utf16(), n, texto);
        texto[n] = u'\0';
        m_fim += n + 1;
        m_livre -= n + 1;
        m_bloco->ref();
        return QString(QStringPrivate(m_bloco, texto, n));
    }
    // Without the blanks around it.
    QString aparado(QStringView v) { return (*this)(v.trimmed()); }

    TextosEmBlocos() = default;
    TextosEmBlocos(const TextosEmBlocos &) = delete;
    TextosEmBlocos &operator=(const TextosEmBlocos &) = delete;
    ~TextosEmBlocos() { soltar(); }

private:
    static constexpr qsizetype kBloco = 8 * 1024; // characters

    void novoBloco(qsizetype minimo)
    {
        soltar();
        const qsizetype n = std::max(kBloco, minimo);
        auto [bloco, texto] = QTypedArrayData<char16_t>::allocate(n);
        if (!bloco) qBadAlloc();
        m_bloco = bloco; // the block's own reference, until the next block
        m_fim = texto;
        m_livre = n;
    }
    void soltar()
    {
        if (m_bloco && !m_bloco->deref()) QTypedArrayData<char16_t>::deallocate(m_bloco);
        m_bloco = nullptr;
    }

    QTypedArrayData<char16_t> *m_bloco = nullptr;
    char16_t *m_fim = nullptr;
    qsizetype m_livre = 0;
};

} // namespace billing
