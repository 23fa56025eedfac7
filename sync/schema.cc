#include "sync/schema.h"

#include <array>
#include <stdexcept>
#include <string>

namespace tillbok {

namespace {

// One key for every program that changes the tables: a transaction that
// holds it makes or changes them alone.
constexpr std::string_view kSchemaLock = "SELECT pg_catalog.pg_advisory_xact_lock(7355608001)";

// Version 1: the tills, their sales, and the day's figures.
constexpr std::string_view kVersion1 = R"sql(
CREATE SCHEMA IF NOT EXISTS tillbok;

CREATE TABLE tillbok.schema_version (version integer NOT NULL);

-- Each till's folder has its own identifier; its name is the owner's.
CREATE TABLE tillbok.tills (
  till_id text PRIMARY KEY CHECK (till_id ~ '^[0-9a-f]{32}$'),
  name text NOT NULL UNIQUE,
  first_sync timestamptz NOT NULL DEFAULT now(),
  last_sync timestamptz
);

-- A till's sale, as its folder stores it: texts as typed, amounts as stored
-- (float8) and in the cents its receipt shows (NULL where the stored number
-- is no amount). The card number is masked as on the receipt; the expiry
-- and the driver's licence are not sent. The digest is keyed by the till.
CREATE TABLE tillbok.sales (
  till_id text NOT NULL,
  sale_number integer NOT NULL CHECK (sale_number BETWEEN 1 AND 9999),
  customer_name text NOT NULL,
  address text NOT NULL,
  city text NOT NULL,
  state text NOT NULL,
  zip text NOT NULL,
  phone text NOT NULL,
  sale_date date,
  sale_date_text text NOT NULL,
  cash boolean NOT NULL,
  card boolean NOT NULL,
  card_type text NOT NULL,
  card_type_folded text NOT NULL,
  card_number_masked text NOT NULL,
  item1_text text NOT NULL, item1_price float8 NOT NULL, item1_cents bigint,
  item2_text text NOT NULL, item2_price float8 NOT NULL, item2_cents bigint,
  item3_text text NOT NULL, item3_price float8 NOT NULL, item3_cents bigint,
  item4_text text NOT NULL, item4_price float8 NOT NULL, item4_cents bigint,
  item5_text text NOT NULL, item5_price float8 NOT NULL, item5_cents bigint,
  item6_text text NOT NULL, item6_price float8 NOT NULL, item6_cents bigint,
  item7_text text NOT NULL, item7_price float8 NOT NULL, item7_cents bigint,
  subtotal float8 NOT NULL, subtotal_cents bigint,
  sales_tax float8 NOT NULL, sales_tax_cents bigint,
  grand_total float8 NOT NULL, grand_total_cents bigint,
  tax_exempt boolean NOT NULL,
  digest bytea NOT NULL,
  first_sent timestamptz NOT NULL DEFAULT now(),
  last_sent timestamptz NOT NULL DEFAULT now(),
  -- Set when the till's folder no longer holds the sale (an older backup
  -- restored); the row is kept.
  missing_since timestamptz,
  PRIMARY KEY (till_id, sale_number)
);
CREATE INDEX sales_by_day ON tillbok.sales (sale_date);

-- A till of the sales is never deleted, nor its identifier changed. This
-- stands in for a foreign key from the sales, whose check on each row
-- would cost a first sync of 9,999 sales a quarter of its time; only the
-- sync adds sales, and only for the till it has claimed and locked.
CREATE FUNCTION tillbok.keep_tills_of_sales() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF (TG_OP = 'DELETE' OR NEW.till_id <> OLD.till_id)
     AND (EXISTS (SELECT 1 FROM tillbok.sales WHERE till_id = OLD.till_id)
          OR EXISTS (SELECT 1 FROM tillbok.replaced_sales WHERE till_id = OLD.till_id)) THEN
    RAISE EXCEPTION 'the till "%" has sales, which are kept: it stays', OLD.name;
  END IF;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  RETURN NEW;
END
$$;

-- Each row as it was before a sync changed it (an altered sale, or a new
-- sale under the number of one the folder lost to an older backup), so
-- that no row a till once sent is ever lost.
CREATE TABLE tillbok.replaced_sales (
  LIKE tillbok.sales,
  replaced_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX replaced_sales_by_sale ON tillbok.replaced_sales (till_id, sale_number);

CREATE TRIGGER keep_tills_of_sales BEFORE DELETE OR UPDATE OF till_id ON tillbok.tills
  FOR EACH ROW EXECUTE FUNCTION tillbok.keep_tills_of_sales();

-- Amounts in the views are numeric with two decimals, summed from each
-- receipt's cents.

-- The sales a day's figures count, as the till's day report counts them: on
-- a real day, with a subtotal, tax and total that are amounts, and still in
-- the till's folder.
CREATE VIEW tillbok.counted_sales AS
  SELECT s.*, t.name AS till
  FROM tillbok.sales s JOIN tillbok.tills t USING (till_id)
  WHERE s.missing_since IS NULL AND s.sale_date IS NOT NULL
    AND s.subtotal_cents IS NOT NULL AND s.sales_tax_cents IS NOT NULL
    AND s.grand_total_cents IS NOT NULL;

CREATE VIEW tillbok.till_day_figures AS
  SELECT till, till_id, sale_date AS day,
         count(*) AS sales,
         min(sale_number) AS first_sale,
         max(sale_number) AS last_sale,
         (coalesce(sum(subtotal_cents) FILTER (WHERE NOT tax_exempt), 0) / 100.0)::numeric(16, 2)
           AS taxable,
         (coalesce(sum(subtotal_cents) FILTER (WHERE tax_exempt), 0) / 100.0)::numeric(16, 2)
           AS exempt,
         (sum(sales_tax_cents) / 100.0)::numeric(16, 2) AS tax,
         (sum(grand_total_cents) / 100.0)::numeric(16, 2) AS total,
         (coalesce(sum(grand_total_cents) FILTER (WHERE cash), 0) / 100.0)::numeric(16, 2)
           AS cash,
         (coalesce(sum(grand_total_cents) FILTER (WHERE NOT cash), 0) / 100.0)::numeric(16, 2)
           AS card
  FROM tillbok.counted_sales
  GROUP BY till, till_id, sale_date;

-- The whole shop: the tills' figures added, so the two never disagree.
CREATE VIEW tillbok.shop_day_figures AS
  SELECT day, sum(sales) AS sales, count(*) AS tills, sum(taxable) AS taxable,
         sum(exempt) AS exempt, sum(tax) AS tax, sum(total) AS total, sum(cash) AS cash,
         sum(card) AS card
  FROM tillbok.till_day_figures
  GROUP BY day;

-- The card total of each card type, capitals and blanks folded.
CREATE VIEW tillbok.till_day_card_types AS
  SELECT till, till_id, sale_date AS day, card_type_folded AS card_type,
         (sum(grand_total_cents) / 100.0)::numeric(16, 2) AS total
  FROM tillbok.counted_sales WHERE NOT cash
  GROUP BY till, till_id, sale_date, card_type_folded;

CREATE VIEW tillbok.shop_day_card_types AS
  SELECT day, card_type, sum(total) AS total
  FROM tillbok.till_day_card_types
  GROUP BY day, card_type;
)sql";

// Version 2: which sales a day's figures count is the sync's to say, by
// the day report's own rule (StoredSale::counted), in `counted`; a row sent
// before holds NULL there, counted nowhere, until the next sync of its till
// sends it again. The sales and the rows they replaced name their till by
// a foreign key, in place of version 1's trigger.
constexpr std::string_view kVersion2 = R"sql(
DROP TRIGGER keep_tills_of_sales ON tillbok.tills;
DROP FUNCTION tillbok.keep_tills_of_sales();

ALTER TABLE tillbok.sales
  ADD FOREIGN KEY (till_id) REFERENCES tillbok.tills,
  ADD COLUMN counted boolean;
ALTER TABLE tillbok.replaced_sales
  ADD FOREIGN KEY (till_id) REFERENCES tillbok.tills,
  ADD COLUMN counted boolean;

-- The rows version 1 sent, counted as its views counted them, so that no
-- day's figures change until their till's next sync sets each as the till
-- counts it.
UPDATE tillbok.sales SET counted = sale_date IS NOT NULL AND subtotal_cents IS NOT NULL
  AND sales_tax_cents IS NOT NULL AND grand_total_cents IS NOT NULL;
UPDATE tillbok.replaced_sales SET counted = sale_date IS NOT NULL
  AND subtotal_cents IS NOT NULL AND sales_tax_cents IS NOT NULL
  AND grand_total_cents IS NOT NULL;

-- Its columns as version 1's, so that what was granted on it stays.
CREATE OR REPLACE VIEW tillbok.counted_sales AS
  SELECT s.till_id, s.sale_number, s.customer_name, s.address, s.city, s.state, s.zip, s.phone,
    s.sale_date, s.sale_date_text, s.cash, s.card, s.card_type, s.card_type_folded,
    s.card_number_masked, s.item1_text, s.item1_price, s.item1_cents, s.item2_text,
    s.item2_price, s.item2_cents, s.item3_text, s.item3_price, s.item3_cents, s.item4_text,
    s.item4_price, s.item4_cents, s.item5_text, s.item5_price, s.item5_cents, s.item6_text,
    s.item6_price, s.item6_cents, s.item7_text, s.item7_price, s.item7_cents, s.subtotal,
    s.subtotal_cents, s.sales_tax, s.sales_tax_cents, s.grand_total, s.grand_total_cents,
    s.tax_exempt, s.digest, s.first_sent, s.last_sent, s.missing_since, t.name AS till
  FROM tillbok.sales s JOIN tillbok.tills t USING (till_id)
  WHERE s.counted AND s.missing_since IS NULL;
)sql";

// The steps from version n - 1 to n, at n - 1.
constexpr std::array<std::string_view, kSchemaVersion> kSteps{kVersion1, kVersion2};

}  // namespace

void EnsureSchema(PgConnection& database, int up_to) {
  if (up_to < 1 || up_to > kSchemaVersion) {
    throw std::out_of_range("EnsureSchema: no version " + std::to_string(up_to));
  }
  database.InTransaction([&] {
    database.ExecuteScript(std::string(kSchemaLock));
    int version = 0;
    const DatabaseRows present =
        database.Execute("SELECT pg_catalog.to_regclass('tillbok.schema_version') IS NOT NULL");
    if (present.at(0).at(0) == "t") {
      const DatabaseRows rows =
          database.Execute("SELECT pg_catalog.max(version) FROM tillbok.schema_version");
      version = rows.at(0).at(0) ? std::stoi(*rows.at(0).at(0)) : 0;
    }
    if (version > kSchemaVersion) {
      throw DatabaseError("the database's tables are of version " + std::to_string(version) +
                          ", newer than this program's " + std::to_string(kSchemaVersion) +
                          ": update tillbok on this till");
    }
    for (int step = version; step < up_to; ++step) {
      database.ExecuteScript(std::string(kSteps[static_cast<std::size_t>(step)]));
      database.ExecuteScript("DELETE FROM tillbok.schema_version");
      database.Execute("INSERT INTO tillbok.schema_version VALUES ($1)",
                       {std::to_string(step + 1)});
    }
  });
}

}  // namespace tillbok
