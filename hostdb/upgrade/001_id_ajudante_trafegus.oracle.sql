-- The Trafegus assistant's own id. Trafegus keeps drivers and assistants in two registries, so a
-- person who is both has one id in each; without this column an assistant's id would overwrite
-- the driver's (ID_MOTORISTA_TRAFEGUS). Run once as the owner of VELKA_RH (SQL*Plus or SQLcl);
-- running it again changes nothing.
DECLARE
    n NUMBER;
BEGIN
    SELECT COUNT(*) INTO n FROM ALL_TAB_COLUMNS
     WHERE OWNER = 'VELKA_RH' AND TABLE_NAME = 'FUNCIONARIO' AND COLUMN_NAME = 'ID_AJUDANTE_TRAFEGUS';
    IF n = 0 THEN
        EXECUTE IMMEDIATE 'ALTER TABLE VELKA_RH.FUNCIONARIO ADD (ID_AJUDANTE_TRAFEGUS VARCHAR2(100))';
    END IF;
END;
/
