#pragma once
// Route-planning form: lists a company's orders, writes planner files, imports routes.
// For now the bare working form with its design caption.

#include "framework/C_Form5.h"

class TF_IntegracaoPedidosRoteirizacao : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_IntegracaoPedidosRoteirizacao(QWidget *parent = nullptr);
    ~TF_IntegracaoPedidosRoteirizacao() override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
};

// The open route-planning form (the newest one when several are open); nullptr when none.
extern TF_IntegracaoPedidosRoteirizacao *F_IntegracaoPedidosRoteirizacao;
