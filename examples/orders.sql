-- The destination table of examples/orders.xlf.
create table if not exists public.orders (
  order_id   integer primary key,
  customer   varchar(60),
  product    text,
  order_date date,
  shipped_at timestamp,
  quantity   integer,
  unit_price numeric(12,2),
  paid       boolean,
  note       text
);
