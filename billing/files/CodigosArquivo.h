#pragma once
// The code maps of the file layouts, as {code, value} rows: what a remittance writes for a
// value, and what a return's code reads as.

#include <cstddef>
#include <iterator>
#include <span>
#include <type_traits>

namespace billing {

template<typename E> struct CodigoDe {
    E valor;
    const char16_t *codigo;
};
template<typename E> struct ValorDe {
    int codigo;
    E valor;
};

// The code of a value, nullptr when the map has none.
template<typename E>
constexpr const char16_t *codigoDe(std::span<const CodigoDe<std::type_identity_t<E>>> mapa, E valor)
{
    for (const CodigoDe<E> &c : mapa)
        if (c.valor == valor) return c.codigo;
    return nullptr;
}
// The value of a code, `outro` when the map has none.
template<typename E>
constexpr E valorDe(std::span<const ValorDe<std::type_identity_t<E>>> mapa, int codigo, E outro)
{
    for (const ValorDe<E> &v : mapa)
        if (v.codigo == codigo) return v.valor;
    return outro;
}

// No value stands twice in a remittance's map, no code twice in a return's.
template<typename E> constexpr E chaveDe(const CodigoDe<E> &c)
{
    return c.valor;
}
template<typename E> constexpr int chaveDe(const ValorDe<E> &v)
{
    return v.codigo;
}
template<typename Mapa> constexpr bool unicos(const Mapa &mapa)
{
    for (std::size_t i = 0; i < std::size(mapa); ++i)
        for (std::size_t j = i + 1; j < std::size(mapa); ++j)
            if (chaveDe(mapa[i]) == chaveDe(mapa[j])) return false;
    return true;
}

} // namespace billing
