/*
 * Gives the route-planning form its name, caption and size and leaves its create, show and destroy
 * steps to the base form.
 */
#include "routing/U_IntegracaoPedidosRoteirizacao.h"

TF_IntegracaoPedidosRoteirizacao *F_IntegracaoPedidosRoteirizacao = nullptr;

TF_IntegracaoPedidosRoteirizacao::TF_IntegracaoPedidosRoteirizacao(QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_IntegracaoPedidosRoteirizacao"));
    setWindowTitle(QStringLiteral("Integração Roteirização"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1000, 650);
}

TF_IntegracaoPedidosRoteirizacao::~TF_IntegracaoPedidosRoteirizacao()
{
    // Called here because, once the base destructor runs, virtual calls no longer reach this
    // class's FormDestroy.
    runDestroy();
    // The variable never refers to a freed form.
    if (F_IntegracaoPedidosRoteirizacao == this) F_IntegracaoPedidosRoteirizacao = nullptr;
}

void TF_IntegracaoPedidosRoteirizacao::FormCreate()
{
    TF_Single_Form5::FormCreate();
}

void TF_IntegracaoPedidosRoteirizacao::FormShow()
{
    TF_Single_Form5::FormShow();
}

void TF_IntegracaoPedidosRoteirizacao::FormDestroy()
{
    TF_Single_Form5::FormDestroy();
}
