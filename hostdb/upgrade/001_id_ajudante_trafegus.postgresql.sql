-- The Trafegus assistant's own id. Trafegus keeps drivers and assistants in two registries, so a
-- person who is both has one id in each; without this column an assistant's id would overwrite
-- the driver's (id_motorista_trafegus). Run once as the owner of velka_rh (psql -f); running it
-- again changes nothing.
ALTER TABLE velka_rh.funcionario ADD COLUMN IF NOT EXISTS id_ajudante_trafegus varchar(100);
