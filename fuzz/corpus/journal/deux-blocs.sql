-- Module spécial : journal d'annulation, version 2
-- Base : /data/club.fdb
-- Base créée le : 2026-12-01 10:00:00.0000
-- Centre : 1001
-- Traitement du : 10/12/2026 02:00:00
-- Opérations : mSQL6, mSQL2

-- Opération mSQL6, transaction 1234
--   mSQL6 ECHEANCIER : 0 ajout(s), 2 modification(s), 0 suppression(s)
UPDATE ECHEANCIER SET ECHE_MONTANT = 40.00 WHERE ECHE_ID = 17 AND RDB$RECORD_VERSION = 1234; -- après 0123456789abcdef, avant 1200
UPDATE "Ma table" SET D = DATE '2026-12-01', T = TIMESTAMP '2026-12-01 10:00:00.0001', X = X'00FF', V = 'L''été' WHERE RDB$DB_KEY = X'8000000001000000' AND RDB$RECORD_VERSION = 1234; -- après 0123456789abcdef, avant 3
-- Fin de l'opération mSQL6 : 2 ligne(s), relevées en 3 ms
-- Validée

-- Opération mSQL2, transaction 1240
DELETE FROM CLIENTS_MESSAGE WHERE CMG_ID = 90 AND RDB$RECORD_VERSION = 1240; -- après 0123456789abcdef
INSERT INTO CLIENTS_MESSAGE (CMG_ID, CMG_TEXTE, O, F) VALUES (91, NULL, TRUE, -1.5e-3); -- avant 12
-- Fin de l'opération mSQL2 : 2 ligne(s), relevées en 1 ms
